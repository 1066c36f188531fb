/*
 * Runs the real OperatorPrompt::question box once per data row, with nothing clicked by hand. The
 * callback given to actWhenShown reads the QMessageBox as it appears: its text, its button labels
 * and the push button holding focus. Only then does it pass the row's key to pressOnFocus. The
 * answer that question returns, and the values recorded, are compared with the row once the call
 * is back.
 */
#include "WhenShown.h"

#include "shell/OperatorPrompt.h"

#include <QMessageBox>
#include <QPushButton>
#include <QtTest>

// The real question box answered with the keys an operator presses.
class TestOperatorPrompt : public QObject
{
    Q_OBJECT
private slots:
    void questionKeys_data();
    void questionKeys();
};

void TestOperatorPrompt::questionKeys_data()
{
    QTest::addColumn<int>("defaultAnswer"); // -1: the caller names none
    QTest::addColumn<int>("key");
    QTest::addColumn<bool>("yes");
    QTest::addColumn<QString>("focused");
    // The enum values are stored as ints so that a row can also carry -1, which lies outside the
    // enum and selects the overload without a default.
    const int yes = int(DefaultAnswer::Yes), no = int(DefaultAnswer::No);
    QTest::newRow("Return, default 是") << yes << int(Qt::Key_Return) << true << "是";
    QTest::newRow("Enter, default 是") << yes << int(Qt::Key_Enter) << true << "是";
    QTest::newRow("Return, default 否") << no << int(Qt::Key_Return) << false << "否";
    QTest::newRow("Enter, default 否") << no << int(Qt::Key_Enter) << false << "否";
    // Naming no default behaves like naming 否: focus starts there and Return answers false.
    QTest::newRow("Return, no default named") << -1 << int(Qt::Key_Return) << false << "否";
    // Escape answers false even when 是 holds focus and is the default.
    QTest::newRow("Escape, default 是") << yes << int(Qt::Key_Escape) << false << "是";
    QTest::newRow("Escape, default 否") << no << int(Qt::Key_Escape) << false << "否";
}

void TestOperatorPrompt::questionKeys()
{
    QFETCH(int, defaultAnswer);
    QFETCH(int, key);
    QFETCH(bool, yes);
    QFETCH(QString, focused);
    QObject owner;
    QString shownText, focusedText;
    QStringList buttons;
    // The checks run inside the callback because the box is only inspectable while shown; question
    // returns after the key has answered it.
    actWhenShown<QMessageBox>(&owner, [&](QMessageBox *box) {
        shownText = box->text();
        for (QAbstractButton *button : box->buttons())
            buttons << button->text();
        // If focus is on anything but a push button, focusedText stays empty and the comparison
        // against the row fails.
        if (auto *button = qobject_cast<QPushButton *>(box->focusWidget()))
            focusedText = button->text();
        // The key is pressed last, after everything has been read, since answering it ends the
        // box.
        pressOnFocus(box, Qt::Key(key));
    });
    const QString text = QStringLiteral("请确认是否关闭仪器电源?");
    const bool answer = defaultAnswer < 0
                            ? OperatorPrompt::question(nullptr, "温馨提示", text)
                            : OperatorPrompt::question(nullptr, "温馨提示", text, DefaultAnswer(defaultAnswer));
    QCOMPARE(shownText, text);
    // Button order depends on the platform's layout, so only the set of labels is compared.
    buttons.sort();
    QCOMPARE(buttons, QStringList({"否", "是"}));
    QCOMPARE(focusedText, focused);
    QCOMPARE(answer, yes);
}

QTEST_MAIN(TestOperatorPrompt)
#include "tst_operatorprompt.moc"
