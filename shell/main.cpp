#include "mainwindow/MainWindow.h"
#include "shell/DisplayLossWatch.h"
#include "shell/ProgramLocale.h"
#include "shell/StyleSheetPreprocessor.h"
#include "shell/StyleSheetTheme.h"
#include "shell/TerminationSignals.h"

#include <QApplication>
#include <QScreen>
#include <QTextCodec>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    // A shutdown, a logout or Ctrl+C from here on closes the window in order once it is built.
    TerminationSignals::instance();
    QTextCodec::setCodecForLocale(QTextCodec::codecForName("UTF-8"));
    installProgramLocale(app);

    StyleSheetPreprocessor preprocessor(QStringLiteral(":/qss"));
    const QScreen *screen = QGuiApplication::primaryScreen();
    preprocessor.defineVariable(QStringLiteral("$Theme"), themeForScreen(screen ? screen->geometry() : QRect()));
    const QString styleSheet = preprocessor.process(QStringLiteral("style.css"));
    app.setStyleSheet(styleSheet);

    // Destroyed before the style sheet, the preprocessor and the application; the display's watch,
    // which calls into it, goes first.
    MainWindow window;
    const DisplayLossWatch displayLoss([&window] { window.closeOnLostDisplay(); });
    window.show();
    return app.exec();
}
