/*
 * A small dialog, built in code, that sets the step used to change station numbers automatically:
 * a step field in metres and a checkbox that turns the feature on. setStationNumAutoConfig stores
 * a config, shows it and emits it. confirm checks the field, emits the config read back from the
 * controls and closes. Closing goes through the mayClose guard.
 */
#include "dialogs/Dialog_OthersSetting.h"

#include "dialogs/DialogCloseGuard.h"
#include "dialogs/DialogEnterKey.h"
#include "shell/OperatorPrompt.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// Every digit of the step, without an exponent: what is shown is what a confirmation stores.
QString stepText(double step)
{
    // Shortest exact digits in fixed notation. For example, 25 gives "25", 0.5 gives "0.5" and 1e6
    // gives "1000000".
    return QString::number(step, 'f', QLocale::FloatingPointShortest);
}

} // namespace

Dialog_OthersSetting::Dialog_OthersSetting(QWidget *parent)
    : QDialog(parent)
{
    setWindowTitle(tr("步长设置"));
    resize(220, 140);
    groupBox = new QGroupBox(tr("步长设置"), this);
    stepLabel = new QLabel(tr("步长："), groupBox);
    // Shown until setStationNumAutoConfig gives a stored step.
    stepLineEdit = new QLineEdit(tr("25"), groupBox);
    stepLineEdit->setAlignment(Qt::AlignRight);
    // The field accepts integer text only, within the validator's bounds.
    stepLineEdit->setValidator(new QIntValidator(-65535, 65536, this));
    unitLabel = new QLabel(tr("米"), groupBox);
    autoCheckBox = new QCheckBox(tr("自动改变点号"), groupBox);
    confirmButton = new QPushButton(tr("确定"), this);
    cancelButton = new QPushButton(tr("取消"), this);

    auto *stepRow = new QHBoxLayout;
    stepRow->addWidget(stepLabel);
    stepRow->addWidget(stepLineEdit);
    stepRow->addWidget(unitLabel);
    auto *groupLayout = new QVBoxLayout(groupBox);
    groupLayout->addLayout(stepRow);
    groupLayout->addWidget(autoCheckBox);
    auto *buttonRow = new QHBoxLayout;
    buttonRow->addWidget(confirmButton);
    buttonRow->addWidget(cancelButton);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(groupBox);
    layout->addLayout(buttonRow);

    connect(confirmButton, &QPushButton::clicked, this, &Dialog_OthersSetting::confirm);
    connect(cancelButton, &QPushButton::clicked, this, &Dialog_OthersSetting::realClose);
    // The step can be edited only while automatic numbering is checked; the next line matches the
    // field to the box's starting state.
    connect(autoCheckBox, &QCheckBox::toggled, stepLineEdit, &QLineEdit::setEnabled);
    stepLineEdit->setEnabled(autoCheckBox->isChecked());
    letEnterConfirm(confirmButton);
}

Dialog_OthersSetting::~Dialog_OthersSetting() = default;

void Dialog_OthersSetting::othersSettingDialogShow()
{
    confirmButton->setFocus();
    exec();
}

StationNumAutoConfig Dialog_OthersSetting::getStationNumAutoConfig()
{
    // A text that is not a number reads as 0. The stored config is updated as a side effect.
    stationNumAutoConfig.StationNumAutoStepSize = stepLineEdit->text().toDouble();
    stationNumAutoConfig.StationNumAutoEnable = autoCheckBox->isChecked();
    return stationNumAutoConfig;
}

void Dialog_OthersSetting::setStationNumAutoConfig(StationNumAutoConfig config)
{
    stationNumAutoConfig = config;
    autoCheckBox->setChecked(config.StationNumAutoEnable);
    stepLineEdit->setText(stepText(config.StationNumAutoStepSize));
    // Emitted at once, so listeners take the set config without a confirmation.
    emit signalStationNumAutoConfig(stationNumAutoConfig);
}

// The validator lets an empty field or a lone sign through while it is being typed; neither is a step.
// With automatic numbering off the field cannot be edited: the step kept is the one set before.
void Dialog_OthersSetting::confirm()
{
    bool number = false;
    // Only the success flag is used here; the value itself is read later by
    // getStationNumAutoConfig.
    stepLineEdit->text().toDouble(&number);
    if (!number && !autoCheckBox->isChecked()) {
        // Example: with automatic numbering off and the field empty, the stored step is written
        // back so the emitted step is the previous one.
        stepLineEdit->setText(stepText(stationNumAutoConfig.StationNumAutoStepSize));
        number = true;
    }
    if (!number) {
        // Automatic numbering is on and the field holds no number, so the dialog stays open.
        OperatorPrompt::critical(this, tr("参数错误"), tr("步长必须是-65535到65536之间的整数，请重新输入！"));
        return;
    }
    emit signalStationNumAutoConfig(getStationNumAutoConfig());
    mayClose = true;
    close();
}

void Dialog_OthersSetting::realClose()
{
    mayClose = true;
    close();
}

void Dialog_OthersSetting::closeEvent(QCloseEvent *event)
{
    acceptCloseOnlyIfAllowed(mayClose, event);
}
