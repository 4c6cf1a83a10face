// The node widget playing real video: files made here with GStreamer's
// encoders, and RTSP streams from a server this suite runs on 127.0.0.1.
#define QTEST_QPA_MOUSE_HANDLING

// GLib's headers name a struct member "signals": before Qt's, which defines
// that word as a keyword.
#include "rtsp_testsupport.h"

#include "LogCapture.h"
#include "gstreamer_testsupport.h"
#include "mjpeg_testsupport.h"

#include <ConfigDialogs/VideoMotionWindowPane.h>

#include <kq/MemoryConfigSession.h>
#include <kq/NodeWidget.h>

#include <QTemporaryDir>
#include <QScreen>
#include <QtTest>

namespace {
using kqtest::cameraLaunch;
using kqtest::MjpegServer;
using kqtest::RtspServer;

const QColor Background(120, 120, 120, 255);
const QString Password = QStringLiteral("s3cr#t-Pw");

// Test media: the colour bars at 320 x 240 (or the size given) through an
// encoder into a container.
QString pattern(int frames, int width = 320, int height = 240, int rate = 30)
{
    return QStringLiteral(
        "videotestsrc pattern=smpte num-buffers=%1 ! video/x-raw,width=%2,height=%3,framerate=%4/1")
        .arg(frames)
        .arg(width)
        .arg(height)
        .arg(rate);
}

// Whether the frame shows the colour bars: yellow, cyan and blue where the
// second, third and seventh bar of the top row sit.
bool showsBars(const QImage& frame, QString* why)
{
    if (frame.isNull()) {
        *why = QStringLiteral("no frame");
        return false;
    }
    const int y = frame.height() / 4;
    auto bar = [&](int i) { return frame.pixelColor(int((i + 0.5) * frame.width() / 7), y); };
    const QColor yellow = bar(1), cyan = bar(2), blue = bar(6);
    *why = QStringLiteral("yellow %1 cyan %2 blue %3").arg(yellow.name(), cyan.name(), blue.name());
    return yellow.red() > 150 && yellow.green() > 150 && yellow.blue() < 70 && cyan.red() < 70
        && cyan.green() > 150 && cyan.blue() > 150 && blue.red() < 70 && blue.green() < 70
        && blue.blue() > 150;
}

// The colour bars of the top row as the test source draws them in RGB:
// white, yellow, cyan, green, magenta, red, blue, at full intensity. Decoded
// with the wrong colour standard or range, they are off by far more than
// the encoding's loss.
const QColor Bars[7] = { QColor(255, 255, 255), QColor(255, 255, 0), QColor(0, 255, 255), QColor(0, 255, 0),
    QColor(255, 0, 255), QColor(255, 0, 0), QColor(0, 0, 255) };

// The colour at the middle of bar i, a quarter down, of the bars picture
// drawn over `area` of the image.
QColor barColour(const QImage& image, const QRectF& area, int i)
{
    return image.pixelColor(
        int(area.left() + (i + 0.5) * area.width() / 7), int(area.top() + area.height() / 4));
}

bool near(const QColor& a, const QColor& b, int tolerance)
{
    return qAbs(a.red() - b.red()) <= tolerance && qAbs(a.green() - b.green()) <= tolerance
        && qAbs(a.blue() - b.blue()) <= tolerance;
}

kqm::smart<kq::MemoryConfigSession> videoSession(const QString& video, const QSize& size = QSize(320, 240))
{
    kqm::smart<kq::MemoryConfigSession> session(new kq::MemoryConfigSession(QRectF(QPointF(0, 0), size)));
    session->setAttribute(QStringLiteral("video"), video);
    return session;
}

}

class TestNodeWidgetVideo : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();
    void videoFile_data();
    void videoFile();
    void paintedMatchesCurrentFrame_data();
    void paintedMatchesCurrentFrame();
    void zoomedPaintingMatchesCurrentFrame();
    void paintedAtOffsetAndInPartsMatchesCurrentFrame();
    void paintedIntoTheWindowMatchesCurrentFrame();
    void opaquePaintingKeepsLetterboxBars();
    void unsupportedCodec();
    void rtspsUntrustedCertificate_data();
    void rtspsUntrustedCertificate();
    void rtspsTrustedCertificate();
    void rtspOpen();
    void rtspWithCredentials();
    void rtspTcpOnly();
    void rtspWrongPassword();
    void rtspUnknownPath();
    void rtspReconnects();
    void httpMjpeg();
    void resolutionChangeRemapsWindows();
    void missingFileAndMalformedUrl_data();
    void missingFileAndMalformedUrl();
    void garbageFile();
    void keyFrameMissingItsFirstSliceIsNotShown();
    void intraRefreshJoinedAfterItsKeyFrameIsShown();
    void unseenStreamStops();

private:
    // A 320 x 240 H.264 file of the bars, by default 8-bit 4:2:0 as cameras
    // send.
    QString barsFile(const QString& format = QStringLiteral("I420"));
    // The bars at 320 x 240 as an H.264 byte stream of `frames` pictures at
    // 30 a second, x264 given `options`, in the temporary folder's file
    // `name`: the stream and where each of its NAL units' start codes
    // (00 00 01) is.
    void encodeH264Bars(
        const QString& name, int frames, const QString& options, QByteArray* stream, QList<int>* starts);
    // A file of the temporary folder holding `data`; its path.
    QString writeFile(const QString& name, const QByteArray& data);
    QTemporaryDir m_dir;
};

void TestNodeWidgetVideo::initTestCase()
{
    QVERIFY(m_dir.isValid());
    gst_init(nullptr, nullptr);
}

void TestNodeWidgetVideo::cleanupTestCase() { }

QString TestNodeWidgetVideo::barsFile(const QString& format)
{
    const QString path = m_dir.filePath(QStringLiteral("bars-%1.mp4").arg(format));
    QString error;
    if (!QFile::exists(path)
        && !kqtest::runPipeline(QStringLiteral("%1 ! videoconvert ! video/x-raw,format=%3 ! x264enc ! h264parse ! mp4mux ! "
                                               "filesink location=\"%2\"")
                                    .arg(pattern(20), path, format),
            0, &error))
        qWarning("cannot make %s: %s", qPrintable(path), qPrintable(error));
    return path;
}

void TestNodeWidgetVideo::videoFile_data()
{
    // What the decoder gives the widget follows the pixel format encoded:
    // the widget reads 8- and 10-bit YUV itself, and anything else (RGB)
    // after GStreamer converts it.
    QTest::addColumn<QString>("format");
    QTest::addColumn<QString>("encoder");
    QTest::addColumn<QString>("file");
    QTest::newRow("H.264 4:2:0 in MP4") << QStringLiteral("I420") << QStringLiteral("x264enc ! h264parse ! mp4mux")
                                        << QStringLiteral("bars.mp4");
    QTest::newRow("H.264 10-bit 4:4:4 in MP4")
        << QStringLiteral("Y444_10LE") << QStringLiteral("x264enc ! h264parse ! mp4mux")
        << QStringLiteral("bars444.mp4");
    QTest::newRow("H.265 in Matroska")
        << QStringLiteral("I420") << QStringLiteral("x265enc ! h265parse ! matroskamux") << QStringLiteral("bars.mkv");
    QTest::newRow("MJPEG 4:2:2 in AVI") << QStringLiteral("Y42B") << QStringLiteral("jpegenc ! avimux")
                                        << QStringLiteral("bars.avi");
    QTest::newRow("raw YUY2 in AVI") << QStringLiteral("YUY2") << QStringLiteral("avimux")
                                     << QStringLiteral("yuy2.avi");
    QTest::newRow("raw UYVY in AVI") << QStringLiteral("UYVY") << QStringLiteral("avimux")
                                     << QStringLiteral("uyvy.avi");
    QTest::newRow("raw RGB in Matroska") << QStringLiteral("RGB") << QStringLiteral("matroskamux")
                                         << QStringLiteral("rgb.mkv");
}

void TestNodeWidgetVideo::videoFile()
{
    QFETCH(QString, format);
    QFETCH(QString, encoder);
    QFETCH(QString, file);
    const QString path = m_dir.filePath(file);
    QString error;
    QVERIFY2(kqtest::runPipeline(
                 QStringLiteral("%1 ! videoconvert ! video/x-raw,format=%2 ! %3 ! filesink location=\"%4\"")
                     .arg(pattern(20), format, encoder, path),
                 0, &error),
        qPrintable(error));

    kq::NodeWidget w(nullptr, kq::NodeWidget::NVM_Fit, Background);
    QSignalSpy sizes(&w, &kq::NodeWidget::frameSizeChanged);
    w.setSession(videoSession(path), QStringLiteral("file"));
    QTRY_VERIFY_WITH_TIMEOUT(!w.currentFrame().isNull(), 10000);
    QCOMPARE(w.frameSize(), QSize(320, 240));
    QVERIFY(!sizes.isEmpty());
    QCOMPARE(sizes.last().at(1).toSize(), QSize(320, 240));
    QString why;
    QVERIFY2(showsBars(w.currentFrame(), &why), qPrintable(why));
    QVERIFY(w.statusText().isEmpty());
    // 20 frames at 30 per second: more than 30 shown means it looped.
    QTRY_VERIFY_WITH_TIMEOUT(w.frameNumber() > 30, 10000);
    QVERIFY2(showsBars(w.currentFrame(), &why), qPrintable(why));
}

void TestNodeWidgetVideo::paintedMatchesCurrentFrame_data()
{
    // Each way of converting: 8-bit 4:2:0 enlarged or reduced a little is
    // converted a source row at a time and picked from, reduced further
    // converted a target pixel at a time; 10-bit 4:4:4 always the latter.
    QTest::addColumn<QString>("format");
    QTest::addColumn<QSize>("size");
    QTest::newRow("enlarged") << QStringLiteral("I420") << QSize(560, 420);
    QTest::newRow("reduced") << QStringLiteral("I420") << QSize(200, 150);
    QTest::newRow("reduced to two thirds") << QStringLiteral("I420") << QSize(214, 160);
    QTest::newRow("reduced to a third") << QStringLiteral("I420") << QSize(107, 80);
    QTest::newRow("letterboxed") << QStringLiteral("I420") << QSize(400, 200);
    QTest::newRow("10-bit 4:4:4 enlarged") << QStringLiteral("Y444_10LE") << QSize(560, 420);
    QTest::newRow("10-bit 4:4:4 reduced") << QStringLiteral("Y444_10LE") << QSize(200, 150);
}

// Painting converts only the pixels shown, at the size shown; currentFrame()
// converts the whole frame at its own size. Both give the bars' colours.
void TestNodeWidgetVideo::paintedMatchesCurrentFrame()
{
    QFETCH(QString, format);
    QFETCH(QSize, size);
    kq::NodeWidget w(nullptr, kq::NodeWidget::NVM_Fit, Background);
    w.setDisplayFlags(kq::NodeWidget::DisplayFlags());
    w.resize(size);
    w.setSession(videoSession(barsFile(format)), QStringLiteral("painted"));
    QTRY_VERIFY_WITH_TIMEOUT(!w.frameSize().isEmpty(), 10000);
    const QImage shot = w.grab().toImage();
    const QImage frame = w.currentFrame();
    QCOMPARE(frame.size(), QSize(320, 240));
    QCOMPARE(w.frameSize(), QSize(320, 240));
    const QRect video = w.videoRect();
    QVERIFY(!video.isEmpty());
    for (int i = 0; i < 7; ++i) {
        const QColor painted = barColour(shot, video, i);
        const QColor decoded = barColour(frame, frame.rect(), i);
        const QString why = QStringLiteral("bar %1: painted %2, frame %3, meant %4")
                                .arg(i)
                                .arg(painted.name(), decoded.name(), Bars[i].name());
        QVERIFY2(near(painted, decoded, 4), qPrintable(why));
        QVERIFY2(near(decoded, Bars[i], 12), qPrintable(why));
    }
    // The letterbox bars keep the background.
    if (video.left() > 0)
        QCOMPARE(shot.pixelColor(video.left() / 2, size.height() / 2), Background);
    if (video.top() > 0)
        QCOMPARE(shot.pixelColor(size.width() / 2, video.top() / 2), Background);
    // Asked again without a new frame, currentFrame() gives the same image.
    QCOMPARE(w.currentFrame(), frame);
}

void TestNodeWidgetVideo::zoomedPaintingMatchesCurrentFrame()
{
    kq::NodeWidget w(nullptr, kq::NodeWidget::NVM_Fit, Background);
    w.setDisplayFlags(kq::NodeWidget::DisplayFlags());
    w.resize(320, 240);
    w.setSession(videoSession(barsFile()), QStringLiteral("zoomed"));
    QTRY_VERIFY_WITH_TIMEOUT(!w.frameSize().isEmpty(), 10000);
    // Twice as large around the middle: frame pixels 80..240 across fill
    // the widget.
    w.setZoom(200, QPoint(160, 120));
    const QImage shot = w.grab().toImage();
    const QImage frame = w.currentFrame();
    QCOMPARE(frame.size(), QSize(320, 240));
    for (int i = 2; i <= 4; ++i) {
        const int x = int((i + 0.5) * 320 / 7);
        const QColor painted = shot.pixelColor((x - 80) * 2, 60);
        const QColor decoded = frame.pixelColor(x, 90);
        QVERIFY2(near(painted, decoded, 4),
            qPrintable(QStringLiteral("bar %1: painted %2, frame %3").arg(i).arg(painted.name(), decoded.name())));
        QVERIFY2(near(decoded, Bars[i], 12), qPrintable(decoded.name()));
    }
}

// A frame's first painting is converted straight into the pixels of the
// device where that is exact (here the grab's pixmap, the widget at an
// offset in its parent); a painting of part of the widget goes through the
// widget's own image. Both show the frame.
void TestNodeWidgetVideo::paintedAtOffsetAndInPartsMatchesCurrentFrame()
{
    QWidget parent;
    parent.resize(460, 400);
    auto* w = new kq::NodeWidget(&parent, kq::NodeWidget::NVM_Fit, Background);
    w->setDisplayFlags(kq::NodeWidget::DisplayFlags());
    w->setGeometry(30, 20, 400, 340);
    w->setSession(videoSession(barsFile()), QStringLiteral("offset"));
    QTRY_VERIFY_WITH_TIMEOUT(!w->frameSize().isEmpty(), 10000);
    const QImage shot = parent.grab().toImage();
    const QImage frame = w->currentFrame();
    const QRect video = w->videoRect().translated(w->pos());
    QVERIFY(video.top() > w->y());
    // The right half only: the region painted does not hold the frame.
    QImage part(w->size(), QImage::Format_ARGB32_Premultiplied);
    part.fill(Qt::magenta);
    // (render() puts the region's corner at the offset given.)
    w->render(&part, QPoint(w->width() / 2, 0),
        QRegion(w->width() / 2, 0, w->width() - w->width() / 2, w->height()));
    for (int i = 0; i < 7; ++i) {
        const QColor decoded = barColour(frame, frame.rect(), i);
        const QColor painted = barColour(shot, video, i);
        QVERIFY2(near(painted, decoded, 4),
            qPrintable(QStringLiteral("bar %1: painted %2, frame %3").arg(i).arg(painted.name(), decoded.name())));
        const QColor inPart = barColour(part, w->videoRect(), i);
        // Bar 3 straddles the middle.
        if (i < 3)
            QCOMPARE(inPart, QColor(Qt::magenta));
        else if (i > 3)
            QVERIFY2(near(inPart, decoded, 4),
                qPrintable(QStringLiteral("bar %1: painted %2, frame %3").arg(i).arg(inPart.name(), decoded.name())));
    }
    // Around the widget the parent's background, above the frame the bar.
    QCOMPARE(shot.pixelColor(10, 10), parent.palette().color(QPalette::Window));
    QCOMPARE(shot.pixelColor(w->x() + 200, (w->y() + video.top()) / 2), Background);
}

// What the window system is given: the window's backing store, which a new
// frame is converted straight into when it is painted whole. Read back with
// the screen's grab of the window (the offscreen platform composes it from
// the backing store), frame after frame.
void TestNodeWidgetVideo::paintedIntoTheWindowMatchesCurrentFrame()
{
    QWidget window;
    window.resize(460, 400);
    auto* w = new kq::NodeWidget(&window, kq::NodeWidget::NVM_Fit, Background);
    w->setDisplayFlags(kq::NodeWidget::DisplayFlags());
    w->setGeometry(30, 20, 400, 340);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    w->setSession(videoSession(barsFile()), QStringLiteral("window"));
    QTRY_VERIFY_WITH_TIMEOUT(!w->frameSize().isEmpty(), 10000);
    const QRect video = w->videoRect().translated(w->pos());
    for (int round = 0; round < 3; ++round) {
        const int shown = w->frameNumber();
        QTRY_VERIFY_WITH_TIMEOUT(w->frameNumber() > shown, 5000);
        // Painted when the event loop comes round; then both are read.
        QCoreApplication::processEvents();
        const QImage shot = window.screen()->grabWindow(window.winId()).toImage();
        QCOMPARE(shot.size(), window.size() * window.devicePixelRatioF());
        const QImage frame = w->currentFrame();
        for (int i = 0; i < 7; ++i) {
            const QColor decoded = barColour(frame, frame.rect(), i);
            const QColor painted = barColour(shot, video, i);
            QVERIFY2(near(painted, decoded, 4),
                qPrintable(QStringLiteral("round %1, bar %2: painted %3, frame %4")
                               .arg(round)
                               .arg(i)
                               .arg(painted.name(), decoded.name())));
        }
        // The frame fills the video rectangle exactly: the letterbox bars
        // above and below it and the window around the widget are as
        // painted, the frame's first and last rows and columns are not.
        // (The pattern's lower right corner is noise, of any grey: left out.)
        const QColor windowColour = window.palette().color(QPalette::Window);
        for (int x = video.left(); x <= video.right(); x += 9) {
            QCOMPARE(shot.pixelColor(x, video.top() - 1), Background);
            QCOMPARE(shot.pixelColor(x, video.bottom() + 1), Background);
            QVERIFY(shot.pixelColor(x, video.top()) != Background);
            if (x < video.left() + video.width() * 7 / 10)
                QVERIFY(shot.pixelColor(x, video.bottom()) != Background);
        }
        for (int y = video.top(); y < video.top() + video.height() * 6 / 10; y += 9) {
            QCOMPARE(shot.pixelColor(video.left() - 1, y), windowColour);
            QCOMPARE(shot.pixelColor(video.right() + 1, y), windowColour);
            QVERIFY(shot.pixelColor(video.left(), y) != windowColour);
            QVERIFY(shot.pixelColor(video.right(), y) != windowColour);
        }
    }
}

// While a stream frame shows, Qt does not clear the widget before painting:
// the frame and the letterbox bars cover it. Nothing it does not paint may
// show through, and a translucent background or no stream frame keeps the
// clearing.
void TestNodeWidgetVideo::opaquePaintingKeepsLetterboxBars()
{
    kq::NodeWidget w(nullptr, kq::NodeWidget::NVM_Fit, Background);
    w.resize(400, 200);
    w.setSession(videoSession(barsFile()), QStringLiteral("opaque"));
    QVERIFY(!w.testAttribute(Qt::WA_OpaquePaintEvent));
    QTRY_VERIFY_WITH_TIMEOUT(!w.frameSize().isEmpty(), 10000);
    QVERIFY(w.testAttribute(Qt::WA_OpaquePaintEvent));
    const QRect video = w.videoRect();
    QVERIFY(video.left() > 0);
    auto paintsEveryPixel = [](QWidget& widget, QString* why) {
        QImage image(widget.size(), QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::magenta);
        widget.render(&image);
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x) {
                if (image.pixelColor(x, y) == QColor(Qt::magenta)) {
                    *why = QStringLiteral("(%1, %2) not painted").arg(x).arg(y);
                    return false;
                }
            }
        }
        return true;
    };
    QString why;
    QVERIFY2(paintsEveryPixel(w, &why), qPrintable(why));
    QImage image(w.size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::magenta);
    w.render(&image);
    QCOMPARE(image.pixelColor(video.left() / 2, 100), Background);
    QCOMPARE(image.pixelColor((video.right() + 400) / 2, 100), Background);
    QString bars;
    QVERIFY2(showsBars(image.copy(video), &bars), qPrintable(bars));

    // Without a stream: cleared first again, and still painted all over.
    w.setSession(kqm::smart<kq::MemoryConfigSession>(new kq::MemoryConfigSession(QRectF(0, 0, 320, 240))),
        QStringLiteral("scene"));
    QVERIFY(!w.testAttribute(Qt::WA_OpaquePaintEvent));
    QVERIFY2(paintsEveryPixel(w, &why), qPrintable(why));

    kq::NodeWidget translucent(nullptr, kq::NodeWidget::NVM_Fit, QColor(120, 120, 120, 128));
    translucent.resize(400, 200);
    translucent.setSession(videoSession(barsFile()), QStringLiteral("translucent"));
    QTRY_VERIFY_WITH_TIMEOUT(!translucent.frameSize().isEmpty(), 10000);
    QVERIFY(!translucent.testAttribute(Qt::WA_OpaquePaintEvent));
}

void TestNodeWidgetVideo::unsupportedCodec()
{
    // Dirac in Matroska: the muxer writes it, and no decoder installed here
    // reads it (the H.264 inside is labelled Dirac, which no decoder gets to
    // see).
    GstCaps* dirac = gst_caps_from_string("video/x-dirac");
    GList* decoders = gst_element_factory_list_get_elements(GST_ELEMENT_FACTORY_TYPE_DECODER, GST_RANK_MARGINAL);
    GList* readers = gst_element_factory_list_filter(decoders, dirac, GST_PAD_SINK, FALSE);
    const bool decodable = readers != nullptr;
    gst_plugin_feature_list_free(readers);
    gst_plugin_feature_list_free(decoders);
    gst_caps_unref(dirac);
    if (decodable)
        QSKIP("A Dirac decoder is installed: this stream is not unsupported here");
    const QString path = m_dir.filePath(QStringLiteral("dirac.mkv"));
    QString error;
    QVERIFY2(kqtest::runPipeline(QStringLiteral("%1 ! videoconvert ! video/x-raw,format=I420 ! x264enc ! capssetter join=false "
                                                "replace=true caps=\"video/x-dirac,width=(int)320,height=(int)240,"
                                                "framerate=(fraction)30/1\" ! matroskamux ! filesink location=\"%2\"")
                                     .arg(pattern(10), path),
                 0, &error),
        qPrintable(error));
    kqtest::LogCapture log;
    kq::NodeWidget w(nullptr, kq::NodeWidget::NVM_Fit, Background);
    w.setSession(videoSession(path), QStringLiteral("dirac"));
    QTRY_COMPARE_WITH_TIMEOUT(w.statusText(), QStringLiteral("No video: unsupported codec"), 10000);
    QVERIFY(w.currentFrame().isNull());
    const QStringList lines = log.lines();
    QCOMPARE(lines.filter(QStringLiteral("unsupported codec")).size(), 1);
}

void TestNodeWidgetVideo::rtspsUntrustedCertificate_data()
{
    QTest::addColumn<bool>("trustAnother");
    QTest::newRow("nothing trusted") << false;
    QTest::newRow("another certificate trusted") << true;
}

// A camera's self-signed certificate is refused unless the node names it as
// trusted: never accepted silently.
void TestNodeWidgetVideo::rtspsUntrustedCertificate()
{
    QFETCH(bool, trustAnother);
    QTemporaryDir camera, other;
    const QByteArray pem = kqtest::selfSignedCertificate(camera.path());
    QVERIFY(!pem.isEmpty());
    QVERIFY(!kqtest::selfSignedCertificate(other.path()).isEmpty());
    RtspServer server(cameraLaunch(), QStringLiteral("operator"), Password);
    server.setTls(pem);
    QVERIFY(server.start());
    kqtest::LogCapture log;
    auto session = videoSession(server.url(QStringLiteral("operator:") + Password));
    if (trustAnother)
        session->setAttribute(QStringLiteral("videoTrust"), other.filePath(QStringLiteral("certificate.pem")));
    kq::NodeWidget w(nullptr, kq::NodeWidget::NVM_Fit, Background);
    w.setSession(session, QStringLiteral("tls"));
    QTRY_VERIFY_WITH_TIMEOUT(w.statusText().startsWith(QStringLiteral("No video: untrusted certificate")), 15000);
    QVERIFY2(w.statusText().contains(QStringLiteral("Reconnecting in")), qPrintable(w.statusText()));
    QVERIFY(w.frameSize().isEmpty());
    QCOMPARE(w.frameNumber(), 0);
    const QStringList lines = log.lines();
    const QString text = lines.join(QLatin1Char('\n'));
    QCOMPARE(lines.filter(QStringLiteral("untrusted certificate")).size(), 1);
    QVERIFY2(text.contains(QStringLiteral("rtsps://operator:***@127.0.0.1")), qPrintable(text));
    QVERIFY2(!text.contains(Password), qPrintable(text));
}

void TestNodeWidgetVideo::rtspsTrustedCertificate()
{
    QTemporaryDir camera;
    const QByteArray pem = kqtest::selfSignedCertificate(camera.path());
    QVERIFY(!pem.isEmpty());
    RtspServer server(cameraLaunch(), QStringLiteral("operator"), Password);
    server.setTls(pem);
    QVERIFY(server.start());
    kqtest::LogCapture log;
    auto session = videoSession(server.url(QStringLiteral("operator:") + Password));
    session->setAttribute(QStringLiteral("videoTrust"), camera.filePath(QStringLiteral("certificate.pem")));
    kq::NodeWidget w(nullptr, kq::NodeWidget::NVM_Fit, Background);
    w.setSession(session, QStringLiteral("tls"));
    QTRY_VERIFY_WITH_TIMEOUT(!w.frameSize().isEmpty(), 15000);
    QString why;
    QVERIFY2(showsBars(w.currentFrame(), &why), qPrintable(why));
    QVERIFY(w.statusText().isEmpty());
    const int shown = w.frameNumber();
    QTRY_VERIFY_WITH_TIMEOUT(w.frameNumber() > shown + 5, 5000);
    QVERIFY(!log.lines().join(QLatin1Char('\n')).contains(Password));
}

void TestNodeWidgetVideo::rtspOpen()
{
    RtspServer server(cameraLaunch());
    QVERIFY(server.start());
    kq::NodeWidget w(nullptr, kq::NodeWidget::NVM_Fit, Background);
    w.setSession(videoSession(server.url()), QStringLiteral("rtsp"));
    QVERIFY(!w.statusText().isEmpty()); // connecting
    QTRY_VERIFY_WITH_TIMEOUT(!w.currentFrame().isNull(), 15000);
    QCOMPARE(w.frameSize(), QSize(320, 240));
    QString why;
    QVERIFY2(showsBars(w.currentFrame(), &why), qPrintable(why));
    QVERIFY(w.statusText().isEmpty());
    const int shown = w.frameNumber();
    QTRY_VERIFY_WITH_TIMEOUT(w.frameNumber() > shown + 10, 5000);
}

void TestNodeWidgetVideo::rtspWithCredentials()
{
    RtspServer server(cameraLaunch(), QStringLiteral("operator"), Password);
    QVERIFY(server.start());
    kqtest::LogCapture log;
    kq::NodeWidget w(nullptr, kq::NodeWidget::NVM_Fit, Background);
    w.setSession(videoSession(server.url(QStringLiteral("operator:") + Password)), QStringLiteral("auth"));
    QTRY_VERIFY_WITH_TIMEOUT(!w.currentFrame().isNull(), 15000);
    QString why;
    QVERIFY2(showsBars(w.currentFrame(), &why), qPrintable(why));
    const QString text = log.lines().join(QLatin1Char('\n'));
    QVERIFY2(text.contains(QStringLiteral("rtsp://operator:***@127.0.0.1")), qPrintable(text));
    QVERIFY2(!text.contains(Password), qPrintable(text));
}

void TestNodeWidgetVideo::rtspTcpOnly()
{
    RtspServer server(cameraLaunch());
    server.setTcpOnly(true);
    QVERIFY(server.start());
    QElapsedTimer clock;
    clock.start();
    kq::NodeWidget w(nullptr, kq::NodeWidget::NVM_Fit, Background);
    w.setSession(videoSession(server.url()), QStringLiteral("tcp"));
    QTRY_VERIFY_WITH_TIMEOUT(!w.currentFrame().isNull(), 15000);
    // Refused UDP leads to TCP at once, not after the UDP timeout.
    QVERIFY2(clock.elapsed() < 3000, qPrintable(QString::number(clock.elapsed())));
    QString why;
    QVERIFY2(showsBars(w.currentFrame(), &why), qPrintable(why));
}

void TestNodeWidgetVideo::rtspWrongPassword()
{
    RtspServer server(cameraLaunch(), QStringLiteral("operator"), Password);
    QVERIFY(server.start());
    kqtest::LogCapture log;
    QList<int> levels;
    const QString wrong = QStringLiteral("n0t-the-0ne");
    kq::NodeWidget w(nullptr, kq::NodeWidget::NVM_Fit, Background);
    w.setSession(videoSession(server.url(QStringLiteral("operator:") + wrong)), QStringLiteral("denied"));
    QTRY_VERIFY_WITH_TIMEOUT(w.statusText().contains(QStringLiteral("authentication failed")), 15000);
    QVERIFY2(w.statusText().contains(QStringLiteral("Reconnecting in 1 s")), qPrintable(w.statusText()));
    // The next attempt fails the same way: a longer wait, no second log line.
    QTRY_VERIFY_WITH_TIMEOUT(w.statusText().contains(QStringLiteral("Reconnecting in 2 s")), 10000);
    QVERIFY(w.currentFrame().isNull());
    QCOMPARE(w.frameNumber(), 0);

    const QStringList lines = log.lines(&levels);
    const QString text = lines.join(QLatin1Char('\n'));
    QCOMPARE(lines.filter(QStringLiteral("authentication failed")).size(), 1);
    QCOMPARE(levels.at(lines.indexOf(lines.filter(QStringLiteral("authentication failed")).first())), 3);
    QVERIFY2(text.contains(QStringLiteral("operator:***@")), qPrintable(text));
    for (const QString& shown : { text, w.statusText(), w.toolTip(), w.windowTitle() }) {
        QVERIFY2(!shown.contains(wrong), qPrintable(shown));
        QVERIFY2(!shown.contains(Password), qPrintable(shown));
    }

    // The widget still paints, with the status over its background.
    w.resize(400, 300);
    const QImage shot = w.grab().toImage();
    QCOMPARE(shot.pixelColor(5, 150), Background);
    QVERIFY(shot.pixelColor(200, 150) != Background);
}

void TestNodeWidgetVideo::rtspUnknownPath()
{
    RtspServer server(cameraLaunch());
    QVERIFY(server.start());
    kqtest::LogCapture log;
    kq::NodeWidget w(nullptr, kq::NodeWidget::NVM_Fit, Background);
    const QString url = server.url(QStringLiteral("operator:") + Password)
                            .replace(QStringLiteral("/cam"), QStringLiteral("/nothing"));
    w.setSession(videoSession(url), QStringLiteral("lost"));
    QTRY_VERIFY_WITH_TIMEOUT(w.statusText().contains(QStringLiteral("No video: stream not found")), 15000);
    QVERIFY(w.currentFrame().isNull());
    const QString text = log.lines().join(QLatin1Char('\n'));
    QVERIFY2(text.contains(QStringLiteral("stream not found")), qPrintable(text));
    QVERIFY2(!text.contains(Password), qPrintable(text));
}

void TestNodeWidgetVideo::rtspReconnects()
{
    RtspServer server(cameraLaunch());
    QVERIFY(server.start());
    const int port = server.port();
    kqtest::LogCapture log;
    kq::NodeWidget w(nullptr, kq::NodeWidget::NVM_Fit, Background);
    w.setSession(videoSession(server.url()), QStringLiteral("flaky"));
    QTRY_VERIFY_WITH_TIMEOUT(!w.currentFrame().isNull(), 15000);

    server.stop();
    QTRY_VERIFY_WITH_TIMEOUT(w.statusText().contains(QStringLiteral("Reconnecting")), 10000);
    QVERIFY(server.start(port));
    const int before = w.frameNumber();
    // Back-off 1, 2, 4 s after the failure: frames again well within 10 s.
    QTRY_VERIFY_WITH_TIMEOUT(w.statusText().isEmpty() && w.frameNumber() > before + 5, 12000);
    QString why;
    QVERIFY2(showsBars(w.currentFrame(), &why), qPrintable(why));
    const QString text = log.lines().join(QLatin1Char('\n'));
    QVERIFY2(text.contains(QStringLiteral("video is back")), qPrintable(text));
}

void TestNodeWidgetVideo::httpMjpeg()
{
    MjpegServer server(QColor(200, 40, 40), "viewer:" + Password.toUtf8());
    QVERIFY(server.start());
    kqtest::LogCapture log;
    kq::NodeWidget w(nullptr, kq::NodeWidget::NVM_Fit, Background);
    w.setSession(videoSession(server.url(QStringLiteral("viewer:") + Password)), QStringLiteral("http"));
    QTRY_VERIFY_WITH_TIMEOUT(!w.currentFrame().isNull(), 15000);
    QCOMPARE(w.frameSize(), QSize(320, 240));
    const QColor c = w.currentFrame().pixelColor(160, 120);
    QVERIFY2(qAbs(c.red() - 200) < 20 && qAbs(c.green() - 40) < 20 && qAbs(c.blue() - 40) < 20,
        qPrintable(c.name()));
    const int shown = w.frameNumber();
    QTRY_VERIFY_WITH_TIMEOUT(w.frameNumber() > shown + 5, 5000);
    QVERIFY(server.refused >= 1); // asked for the credentials, then got them
    QVERIFY(!log.lines().join(QLatin1Char('\n')).contains(Password));
}

void TestNodeWidgetVideo::resolutionChangeRemapsWindows()
{
    RtspServer server(cameraLaunch(320, 240));
    QVERIFY(server.start());
    kqgui::VideoMotionWindowPane pane;
    pane.resize(400, 300);
    pane.show();
    QVERIFY(QTest::qWaitForWindowExposed(&pane));
    pane.showOnScreenDisplay(true);
    auto session = videoSession(server.url(), QSize(800, 600));
    pane.setCoordinateSystem(session);
    QTRY_COMPARE_WITH_TIMEOUT(pane.frameSize(), QSize(320, 240), 15000);
    pane.addRect(QRect(QPoint(100, 150), QPoint(300, 450)), Qt::white);
    QCOMPARE(pane.count(), 1);
    const QRectF image = pane.applicationRectAt(0)->applicationRect;
    const QRect screen = pane.childAt(0)->rect();

    QSignalSpy sizes(&pane, &kq::NodeWidget::frameSizeChanged);
    QVERIFY(server.setSize(640, 480));
    QTRY_COMPARE_WITH_TIMEOUT(pane.frameSize(), QSize(640, 480), 10000);
    QCOMPARE(sizes.last().at(1).toSize(), QSize(640, 480));
    QString why;
    QVERIFY2(showsBars(pane.currentFrame(), &why), qPrintable(why));
    // The window keeps its place in the image and on the screen.
    QCOMPARE(pane.applicationRectAt(0)->applicationRect, image);
    QCOMPARE(pane.childAt(0)->rect(), screen);
    // And the pane stays editable.
    pane.removeAll();
    QCOMPARE(pane.count(), 0);
}

void TestNodeWidgetVideo::missingFileAndMalformedUrl_data()
{
    QTest::addColumn<QString>("video");
    QTest::addColumn<QString>("status");
    QTest::newRow("missing file") << QStringLiteral("/nonexistent/clip.mp4") << QStringLiteral("No video");
    QTest::newRow("no host") << QStringLiteral("rtsp://user:hunter2@/cam")
                             << QStringLiteral("malformed address");
    QTest::newRow("bad port") << QStringLiteral("rtsp://user:hunter2@127.0.0.1:99999/cam")
                              << QStringLiteral("malformed address");
    QTest::newRow("unknown scheme") << QStringLiteral("nosuchscheme://user:hunter2@127.0.0.1/cam")
                                    << QStringLiteral("unsupported source");
    QTest::newRow("refused") << QStringLiteral("rtsp://user:hunter2@127.0.0.1:1/cam")
                             << QStringLiteral("camera unreachable. Reconnecting in 1 s");
}

void TestNodeWidgetVideo::missingFileAndMalformedUrl()
{
    QFETCH(QString, video);
    QFETCH(QString, status);
    kqtest::LogCapture log;
    kq::NodeWidget w(nullptr, kq::NodeWidget::NVM_Fit, Background);
    w.resize(320, 240);
    w.setSession(videoSession(video), QStringLiteral("bad"));
    QTRY_VERIFY_WITH_TIMEOUT(w.statusText().contains(status), 10000);
    const QString text = log.lines().join(QLatin1Char('\n'));
    QVERIFY2(!text.contains(QStringLiteral("hunter2")), qPrintable(text));
    QVERIFY(!w.statusText().contains(QStringLiteral("hunter2")));
    QVERIFY(!w.grab().isNull());
}

void TestNodeWidgetVideo::garbageFile()
{
    const QString path = m_dir.filePath(QStringLiteral("garbage.mp4"));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    QByteArray bytes(64 * 1024, '\0');
    for (int i = 0; i < bytes.size(); ++i)
        bytes[i] = char((i * 7919 + (i >> 5) * 31) & 0xff);
    file.write(bytes);
    file.close();
    kqtest::LogCapture log;
    QList<int> levels;
    kq::NodeWidget w(nullptr, kq::NodeWidget::NVM_Fit, Background);
    w.setSession(videoSession(path), QStringLiteral("garbage"));
    QTRY_VERIFY_WITH_TIMEOUT(w.statusText().startsWith(QStringLiteral("No video: ")), 10000);
    QVERIFY(w.currentFrame().isNull());
    const QStringList lines = log.lines(&levels);
    QCOMPARE(lines.filter(QStringLiteral("no video")).size(), 1);

    // Without a frame there is no size or rate to tell: the bottom left,
    // where the frame line goes, shows the background.
    w.resize(320, 180);
    const QImage shown = w.grab().toImage();
    for (int x = 4; x < 60; ++x)
        QCOMPARE(shown.pixelColor(x, shown.height() - 10), Background);
}

void TestNodeWidgetVideo::encodeH264Bars(
    const QString& name, int frames, const QString& options, QByteArray* stream, QList<int>* starts)
{
    const QString path = m_dir.filePath(name);
    QString error;
    QVERIFY2(kqtest::runPipeline(QStringLiteral("videotestsrc pattern=smpte num-buffers=%1 ! "
                                                "video/x-raw,format=I420,width=320,height=240,framerate=30/1 ! "
                                                "x264enc speed-preset=ultrafast %2 ! "
                                                "video/x-h264,stream-format=byte-stream,alignment=au ! "
                                                "filesink location=\"%3\"")
                                     .arg(frames)
                                     .arg(options, path),
                 0, &error),
        qPrintable(error));
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    *stream = file.readAll();
    starts->clear();
    for (int at = stream->indexOf(QByteArray("\0\0\1", 3)); at >= 0;
         at = stream->indexOf(QByteArray("\0\0\1", 3), at + 3))
        *starts << at;
    QVERIFY(!starts->isEmpty());
}

QString TestNodeWidgetVideo::writeFile(const QString& name, const QByteArray& data)
{
    const QString path = m_dir.filePath(name);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(data) != data.size())
        return QString();
    return path;
}

// A client that joins a live stream can receive a key frame from its second
// slice on; the decoder would show the missed part guessed (smeared, grey
// or green) until the next key frame. Played from a file whose first key
// frame has lost its first slice, the first picture shown is the next key
// frame, whole.
void TestNodeWidgetVideo::keyFrameMissingItsFirstSliceIsNotShown()
{
    // Two slices a picture (each half of it), a key frame every 2 s.
    QByteArray stream;
    QList<int> starts;
    encodeH264Bars(
        QStringLiteral("two-slices.h264"), 120, QStringLiteral("key-int-max=60 option-string=slices=2"), &stream, &starts);
    if (QTest::currentTestFailed())
        return;
    QList<int> idrSlices;
    for (int i = 0; i < starts.size(); ++i) {
        if (starts[i] + 3 < stream.size() && (stream.at(starts[i] + 3) & 0x1f) == 5)
            idrSlices << i;
    }
    // Both key frames in two slices.
    QCOMPARE(idrSlices.size(), 4);
    QCOMPARE(idrSlices[1], idrSlices[0] + 1);
    const int cutFrom = starts[idrSlices[0]];
    const int cutTo = starts[idrSlices[1]];
    const QString cut = writeFile(QStringLiteral("first-slice-lost.h264"), stream.left(cutFrom) + stream.mid(cutTo));
    QVERIFY(!cut.isEmpty());
    const QString whole = m_dir.filePath(QStringLiteral("two-slices.h264"));

    kq::NodeWidget reference(nullptr, kq::NodeWidget::NVM_Fit, Background);
    reference.setSession(videoSession(whole), QStringLiteral("whole"));
    QTRY_VERIFY_WITH_TIMEOUT(!reference.currentFrame().isNull(), 10000);
    const QImage meant = reference.currentFrame();

    kq::NodeWidget w(nullptr, kq::NodeWidget::NVM_Fit, Background);
    w.setSession(videoSession(cut), QStringLiteral("cut"));
    QTRY_VERIFY_WITH_TIMEOUT(!w.currentFrame().isNull(), 10000);
    const QImage shown = w.currentFrame();
    QCOMPARE(shown.size(), meant.size());
    // The first slice's half: as in the whole stream (the same picture
    // encoded alike), within the coding's loss.
    qint64 difference = 0;
    qint64 samples = 0;
    for (int y = 0; y < shown.height() / 2; y += 3) {
        for (int x = 0; x < shown.width(); ++x) {
            const QRgb a = shown.pixel(x, y);
            const QRgb b = meant.pixel(x, y);
            difference += qAbs(qRed(a) - qRed(b)) + qAbs(qGreen(a) - qGreen(b)) + qAbs(qBlue(a) - qBlue(b));
            samples += 3;
        }
    }
    const double mean = double(difference) / double(samples);
    QVERIFY2(mean < 3.0, qPrintable(QStringLiteral("the top half differs by %1 levels on average").arg(mean)));
    QString why;
    QVERIFY2(showsBars(shown, &why), qPrintable(why));
}

// A stream refreshed a column at a time instead of by key frames (x264's
// intra refresh: one key frame, then a recovery point every 30 pictures),
// joined after its key frame: shown from a recovery point on, not held back
// for want of a key frame.
void TestNodeWidgetVideo::intraRefreshJoinedAfterItsKeyFrameIsShown()
{
    QByteArray stream;
    QList<int> starts;
    encodeH264Bars(
        QStringLiteral("intra-refresh.h264"), 150, QStringLiteral("key-int-max=30 intra-refresh=true"), &stream, &starts);
    if (QTest::currentTestFailed())
        return;
    // Everything up to the first picture after the key frame goes: the
    // parameter sets stay (the parser repeats them only with key frames).
    int keyFrameEnd = -1;
    int keyFrameStart = -1;
    int recoveryPoints = 0;
    for (int i = 0; i < starts.size(); ++i) {
        if (starts[i] + 3 >= stream.size())
            break;
        const int type = stream.at(starts[i] + 3) & 0x1f;
        if (type == 5 && keyFrameStart < 0)
            keyFrameStart = starts[i];
        if (type == 1 && keyFrameStart >= 0 && keyFrameEnd < 0)
            keyFrameEnd = starts[i];
        if (type == 6 && starts[i] + 4 < stream.size() && stream.at(starts[i] + 4) == 6)
            ++recoveryPoints;
    }
    QVERIFY(keyFrameStart > 0 && keyFrameEnd > keyFrameStart);
    // One key frame only; recovery points instead.
    QCOMPARE(stream.count(QByteArray("\0\0\1\x65", 4)), 1);
    QVERIFY(recoveryPoints >= 3);
    const QString cut = writeFile(QStringLiteral("intra-refresh-joined.h264"),
        stream.left(keyFrameStart) + stream.mid(keyFrameEnd));
    QVERIFY(!cut.isEmpty());

    kq::NodeWidget w(nullptr, kq::NodeWidget::NVM_Fit, Background);
    w.setSession(videoSession(cut), QStringLiteral("refreshed"));
    QTRY_VERIFY_WITH_TIMEOUT(!w.currentFrame().isNull(), 10000);
    QVERIFY(w.statusText().isEmpty());
    QString why;
    QTRY_VERIFY2_WITH_TIMEOUT(showsBars(w.currentFrame(), &why), qPrintable(why), 10000);
}

void TestNodeWidgetVideo::unseenStreamStops()
{
    RtspServer server(cameraLaunch());
    QVERIFY(server.start());
    kq::NodeWidget w(nullptr, kq::NodeWidget::NVM_Fit, Background);
    w.resize(320, 240);
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    w.setSession(videoSession(server.url()), QStringLiteral("tab"));
    QTRY_VERIFY_WITH_TIMEOUT(w.frameNumber() > 5, 15000);
    // Hidden, it plays on for a few seconds, then stops.
    w.hide();
    QTest::qWait(1000);
    const int hidden = w.frameNumber();
    QTRY_VERIFY_WITH_TIMEOUT(w.frameNumber() > hidden + 5, 3000);
    QTest::qWait(5500);
    const int stopped = w.frameNumber();
    QTest::qWait(1000);
    QCOMPARE(w.frameNumber(), stopped);
    QVERIFY(!w.currentFrame().isNull()); // the last picture stays
    // Shown again, frames flow again.
    w.show();
    QTRY_VERIFY_WITH_TIMEOUT(w.frameNumber() > stopped + 5 && w.statusText().isEmpty(), 15000);
}

QTEST_MAIN(TestNodeWidgetVideo)
#include "tst_nodewidgetvideo.moc"
