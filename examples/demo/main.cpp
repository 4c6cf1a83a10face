// configdialogs-demo: the settings of several cameras at once.
//
//   configdialogs-demo [--cameras FILE] [--select ID[,ID...]] [--video URL]
//                      [--screenshot FILE [--tab NAME]]
#include "CameraSettingsDialog.h"
#include "MainWindow.h"

#include <kq/NodeDB.h>
#include <kq/NodeWidget.h>

#include <QApplication>
#include <QCommandLineParser>
#include <QElapsedTimer>
#include <QTabWidget>
#include <QTextStream>
#include <QThread>

namespace {

QTextStream& err()
{
    static QTextStream stream(stderr);
    return stream;
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("configdialogs-demo"));
    QApplication::setOrganizationName(QStringLiteral("ConfigDialogs"));

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(
        "Edits the settings of one or several cameras at once. Without --cameras it shows the built-in "
        "cameras (or the copy saved last time)."));
    parser.addHelpOption();
    const QCommandLineOption camerasOption(QStringLiteral("cameras"),
        QStringLiteral("Load the cameras from the node-database JSON document FILE; Save writes back to it."),
        QStringLiteral("FILE"));
    const QCommandLineOption selectOption(QStringLiteral("select"),
        QStringLiteral("Select the cameras with these identifiers (comma-separated)."),
        QStringLiteral("IDS"));
    const QCommandLineOption screenshotOption(QStringLiteral("screenshot"),
        QStringLiteral("Render the window to the PNG file FILE and exit."), QStringLiteral("FILE"));
    const QCommandLineOption tabOption(QStringLiteral("tab"),
        QStringLiteral("Show the settings tab NAME (General, Video, Exposure, Motion, Events, Network)."),
        QStringLiteral("NAME"));
    const QCommandLineOption videoOption(QStringLiteral("video"),
        QStringLiteral(
            "Show this video on every camera: an rtsp://, rtsps:// or http(s):// URL (credentials as "
            "in rtsp://user:password@host/path) or a video file, for this run: Save writes each camera's "
            "own video."),
        QStringLiteral("URL"));
    parser.addOptions({ camerasOption, selectOption, videoOption, screenshotOption, tabOption });
    parser.process(app);

    QStringList problems;
    demo::CameraDocument document;
    document.loadAtStart(parser.value(camerasOption), &problems);
    for (const QString& problem : qAsConst(problems))
        err() << problem << Qt::endl;
    if (kq::NodeDB::getDB()->nodeIds().isEmpty()) {
        err() << "No cameras to show." << Qt::endl;
        return 1;
    }
    if (!problems.isEmpty())
        err() << "Showing the cameras from "
              << (document.isBuiltIn() ? QStringLiteral("the built-in set") : document.sourcePath()) << "."
              << Qt::endl;

    if (parser.isSet(videoOption))
        document.setVideoOverride(parser.value(videoOption));

    demo::MainWindow window(document);
    window.resize(1100, 720);

    if (parser.isSet(selectOption)) {
        const QStringList wanted = parser.value(selectOption).split(QLatin1Char(','), Qt::SkipEmptyParts);
        for (const QString& id : wanted) {
            if (kq::NodeDB::getDB()->node(id).null())
                err() << "Unknown camera '" << id << "' is not selected." << Qt::endl;
        }
        window.selectCameras(wanted);
    }
    if (parser.isSet(tabOption) && !window.settings()->showTab(parser.value(tabOption))) {
        QStringList names;
        for (int i = 0; i < window.settings()->tabs()->count(); ++i)
            names << window.settings()->tabs()->tabText(i).remove(QLatin1Char('&'));
        err() << "No tab '" << parser.value(tabOption) << "'; the tabs are "
              << names.join(QStringLiteral(", ")) << "." << Qt::endl;
        return 2;
    }

    window.show();
    if (!parser.isSet(screenshotOption))
        return app.exec();

    // Let the layouts settle and the video show a frame or two; a camera
    // stream gets a few seconds to connect.
    QApplication::processEvents();
    QElapsedTimer waited;
    waited.start();
    auto connecting = [&window] {
        const QList<kq::NodeWidget*> videos = window.findChildren<kq::NodeWidget*>();
        for (const kq::NodeWidget* video : videos) {
            if (video->isVisible() && video->frameSize().isEmpty() && !video->statusText().isEmpty()
                && !video->statusText().startsWith(QStringLiteral("No video")))
                return true;
        }
        return false;
    };
    while (connecting() && waited.elapsed() < 10000) {
        QApplication::processEvents();
        QThread::msleep(20);
    }
    QApplication::processEvents();
    const QString file = parser.value(screenshotOption);
    if (!window.grab().save(file, "PNG")) {
        err() << "Cannot write the screenshot " << file << Qt::endl;
        return 1;
    }
    err() << "Screenshot written to " << file << Qt::endl;
    return 0;
}
