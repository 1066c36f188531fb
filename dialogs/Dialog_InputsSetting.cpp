/*
 * Assigns a calibration table to each of the five input channels (Hx, Hy, E0, E1, E2), chosen from
 * the files in the InputCalibration folder under appDirPath. refreshInputCalibrationList rebuilds
 * every box, and selectStoredNames then picks the names held in channelInputsConfig.
 * getChannelInputsConfig copies the box texts back into that config. Confirming emits the config
 * and closes; closing goes through the mayClose guard.
 */
#include "dialogs/Dialog_InputsSetting.h"

#include "ui_Dialog_InputsSetting.h"

#include "common/CalibrationFiles.h"
#include "common/Global_Variables.h"
#include "dialogs/ComboPopupViews.h"
#include "dialogs/DialogCloseGuard.h"
#include "dialogs/DialogEnterKey.h"
#include "shell/OperatorPrompt.h"

#include <QDir>

namespace {
// This is the first entry of every box. A channel left on it reads back as this text.
const char *const notSet = "未设置";
}

Dialog_InputsSetting::Dialog_InputsSetting(QWidget *parent)
    : QDialog(parent)
    , ui(new Ui::Dialog_InputsSetting)
{
    ui->setupUi(this);
    installComboPopupViews(this);
    letEnterConfirm(ui->pushButton_Sure);
    channelInputsConfig = ChannelInputsConfig();
    // The list is built at construction, so a missing folder is already reported here.
    refreshInputCalibrationList();
}

Dialog_InputsSetting::~Dialog_InputsSetting()
{
    delete ui;
}

void Dialog_InputsSetting::refreshInputCalibrationList()
{
    const QList<QComboBox *> coils = {ui->comboBox_HxInputNum, ui->comboBox_HyInputNum};
    const QList<QComboBox *> electrodes = {ui->comboBox_E0InputNum, ui->comboBox_E1InputNum,
                                           ui->comboBox_E2InputNum};
    // Each box gets the not-set entry first, so index 0 exists even when the folder is missing.
    for (QComboBox *combo : coils + electrodes) {
        combo->clear();
        combo->addItem(tr(notSet));
    }
    const QString folder = appDirPath + "/InputCalibration";
    // A missing folder is reported, and every box keeps only the not-set entry.
    if (!QDir(folder).exists()) {
        OperatorPrompt::critical(nullptr, tr("提醒"), tr("存放仪器校验文件的目录未找到！路径为%1。").arg(folder));
        return;
    }
    for (const QString &fileName : CalibrationFiles::listTables(folder)) {
        const QString name = CalibrationFiles::baseName(fileName);
        // A name containing 'E' is offered to the electrode channels, and one containing "ICMS" or
        // "IMFS" to the coil channels. A name matching both goes to both; one matching neither is
        // not offered.
        if (name.contains('E')) {
            for (QComboBox *combo : electrodes)
                combo->addItem(name);
        }
        if (name.contains("ICMS") || name.contains("IMFS")) {
            for (QComboBox *combo : coils)
                combo->addItem(name);
        }
    }
}

void Dialog_InputsSetting::selectStoredNames()
{
    const QList<QPair<QComboBox *, QString>> pairs = {
        {ui->comboBox_HxInputNum, channelInputsConfig.HxInputNum},
        {ui->comboBox_HyInputNum, channelInputsConfig.HyInputNum},
        {ui->comboBox_E0InputNum, channelInputsConfig.E0InputNum},
        {ui->comboBox_E1InputNum, channelInputsConfig.E1InputNum},
        {ui->comboBox_E2InputNum, channelInputsConfig.E2InputNum},
    };
    for (const auto &pair : pairs) {
        // Matches exactly and case-sensitively. With no match the box stays on the not-set entry
        // the rebuild left current.
        const int index = pair.first->findText(pair.second, Qt::MatchExactly | Qt::MatchCaseSensitive);
        if (index >= 0)
            pair.first->setCurrentIndex(index);
    }
}

void Dialog_InputsSetting::inputsSettingDialogShow()
{
    // Rebuilt on each show so files added since the last show appear before the stored names are
    // selected.
    refreshInputCalibrationList();
    selectStoredNames();
    ui->pushButton_Sure->setFocus();
    exec();
}

void Dialog_InputsSetting::setChannelInputsConfig(ChannelInputsConfig config)
{
    channelInputsConfig = config;
    refreshInputCalibrationList();
    selectStoredNames();
    // Emits the stored config, not the box texts. A stored name that is missing from the folder
    // stays in the signal even though its box shows not set.
    emit signalChannelInputsConfig(channelInputsConfig);
}

ChannelInputsConfig Dialog_InputsSetting::getChannelInputsConfig()
{
    // Also overwrites the stored config. A stored name the box could not show becomes the not-set
    // text here.
    channelInputsConfig.HxInputNum = ui->comboBox_HxInputNum->currentText();
    channelInputsConfig.HyInputNum = ui->comboBox_HyInputNum->currentText();
    channelInputsConfig.E0InputNum = ui->comboBox_E0InputNum->currentText();
    channelInputsConfig.E1InputNum = ui->comboBox_E1InputNum->currentText();
    channelInputsConfig.E2InputNum = ui->comboBox_E2InputNum->currentText();
    return channelInputsConfig;
}

void Dialog_InputsSetting::on_pushButton_Sure_clicked()
{
    // The config is read from the boxes and emitted before the dialog closes.
    emit signalChannelInputsConfig(getChannelInputsConfig());
    mayClose = true;
    close();
}

void Dialog_InputsSetting::on_pushButton_Cancel_clicked()
{
    mayClose = true;
    close();
}

void Dialog_InputsSetting::closeEvent(QCloseEvent *event)
{
    acceptCloseOnlyIfAllowed(mayClose, event);
}
