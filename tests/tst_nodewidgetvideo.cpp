// The node widget playing real video: files made here with GStreamer's
// encoders, and RTSP streams from a server this suite runs on 127.0.0.1.
#define QTEST_QPA_MOUSE_HANDLING

// GLib's headers name a struct member "signals": before Qt's, which defines
// that word as a keyword.
#include <gst/gst.h>
#include <gst/rtsp-server/rtsp-server.h>

#include "LogCapture.h"
#include "gstreamer_testsupport.h"

#include <ConfigDialogs/VideoMotionWindowPane.h>

#include <kq/MemoryConfigSession.h>
#include <kq/NodeWidget.h>

#include <QBuffer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QtTest>

#include <thread>

namespace {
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

kqm::smart<kq::MemoryConfigSession> videoSession(const QString& video, const QSize& size = QSize(320, 240))
{
    kqm::smart<kq::MemoryConfigSession> session(new kq::MemoryConfigSession(QRectF(QPointF(0, 0), size)));
    session->setAttribute(QStringLiteral("video"), video);
    return session;
}

// An RTSP server on 127.0.0.1 with one stream at /cam, served from its own
// thread. With a user, it asks for basic authentication.
class RtspServer {
public:
    RtspServer(const QString& launch, const QString& user = QString(), const QString& password = QString())
        : m_launch(launch)
        , m_user(user)
        , m_password(password)
    {
    }
    // Serve over TCP only, as cameras behind firewalls do: a client asking
    // for UDP is refused.
    void setTcpOnly(bool on) { m_tcpOnly = on; }
    ~RtspServer() { stop(); }
    RtspServer(const RtspServer&) = delete;
    RtspServer& operator=(const RtspServer&) = delete;

    // Starts on that port, or a free one with 0; false when it cannot bind.
    bool start(int port = 0)
    {
        m_context = g_main_context_new();
        m_loop = g_main_loop_new(m_context, FALSE);
        m_server = gst_rtsp_server_new();
        g_object_set(
            m_server, "address", "127.0.0.1", "service", QByteArray::number(port).constData(), nullptr);
        GstRTSPMountPoints* mounts = gst_rtsp_server_get_mount_points(m_server);
        GstRTSPMediaFactory* factory = gst_rtsp_media_factory_new();
        gst_rtsp_media_factory_set_launch(factory, m_launch.toUtf8().constData());
        gst_rtsp_media_factory_set_shared(factory, TRUE);
        if (m_tcpOnly)
            gst_rtsp_media_factory_set_protocols(factory, GST_RTSP_LOWER_TRANS_TCP);
        g_signal_connect(factory, "media-configure", G_CALLBACK(&RtspServer::onMediaConfigure), this);
        if (!m_user.isEmpty()) {
            GstRTSPAuth* auth = gst_rtsp_auth_new();
            GstRTSPToken* token
                = gst_rtsp_token_new(GST_RTSP_TOKEN_MEDIA_FACTORY_ROLE, G_TYPE_STRING, "viewer", nullptr);
            gchar* basic
                = gst_rtsp_auth_make_basic(m_user.toUtf8().constData(), m_password.toUtf8().constData());
            gst_rtsp_auth_add_basic(auth, basic, token);
            g_free(basic);
            gst_rtsp_token_unref(token);
            gst_rtsp_server_set_auth(m_server, auth);
            g_object_unref(auth);
            gst_rtsp_media_factory_add_role(factory, "viewer", GST_RTSP_PERM_MEDIA_FACTORY_ACCESS,
                G_TYPE_BOOLEAN, TRUE, GST_RTSP_PERM_MEDIA_FACTORY_CONSTRUCT, G_TYPE_BOOLEAN, TRUE, nullptr);
        }
        gst_rtsp_mount_points_add_factory(mounts, "/cam", factory);
        g_object_unref(mounts);
        m_source = gst_rtsp_server_attach(m_server, m_context);
        if (!m_source) {
            stop();
            return false;
        }
        m_port = gst_rtsp_server_get_bound_port(m_server);
        m_thread = std::thread([this] {
            g_main_context_push_thread_default(m_context);
            g_main_loop_run(m_loop);
            g_main_context_pop_thread_default(m_context);
        });
        return true;
    }

    // Closes every client connection and the listening socket.
    void stop()
    {
        if (m_server)
            gst_rtsp_server_client_filter(
                m_server, [](GstRTSPServer*, GstRTSPClient*, gpointer) { return GST_RTSP_FILTER_REMOVE; },
                nullptr);
        if (m_source && m_context) {
            if (GSource* source = g_main_context_find_source_by_id(m_context, m_source))
                g_source_destroy(source);
        }
        m_source = 0;
        if (m_thread.joinable()) {
            g_main_loop_quit(m_loop);
            m_thread.join();
        }
        {
            std::lock_guard<std::mutex> guard(m_lock);
            if (m_sizeFilter)
                gst_object_unref(m_sizeFilter);
            m_sizeFilter = nullptr;
        }
        if (m_server)
            g_object_unref(m_server);
        m_server = nullptr;
        if (m_loop)
            g_main_loop_unref(m_loop);
        m_loop = nullptr;
        if (m_context)
            g_main_context_unref(m_context);
        m_context = nullptr;
    }

    int port() const { return m_port; }
    QString url(const QString& credentials = QString()) const
    {
        const QString user = credentials.isEmpty() ? QString() : credentials + QLatin1Char('@');
        return QStringLiteral("rtsp://") + user + QStringLiteral("127.0.0.1:%1/cam").arg(m_port);
    }

    // Gives the stream's capsfilter named "size" (if the launch line has
    // one) new caps: the picture changes resolution mid-stream.
    bool setSize(int width, int height)
    {
        std::lock_guard<std::mutex> guard(m_lock);
        if (!m_sizeFilter)
            return false;
        GstCaps* caps = gst_caps_new_simple("video/x-raw", "width", G_TYPE_INT, width, "height", G_TYPE_INT,
            height, "framerate", GST_TYPE_FRACTION, 15, 1, nullptr);
        g_object_set(m_sizeFilter, "caps", caps, nullptr);
        gst_caps_unref(caps);
        return true;
    }

private:
    static void onMediaConfigure(GstRTSPMediaFactory*, GstRTSPMedia* media, gpointer data)
    {
        auto* self = static_cast<RtspServer*>(data);
        GstElement* element = gst_rtsp_media_get_element(media);
        GstElement* filter = gst_bin_get_by_name(GST_BIN(element), "size");
        gst_object_unref(element);
        std::lock_guard<std::mutex> guard(self->m_lock);
        if (self->m_sizeFilter)
            gst_object_unref(self->m_sizeFilter);
        self->m_sizeFilter = filter;
    }

    QString m_launch;
    QString m_user;
    QString m_password;
    bool m_tcpOnly = false;
    GMainContext* m_context = nullptr;
    GMainLoop* m_loop = nullptr;
    GstRTSPServer* m_server = nullptr;
    guint m_source = 0;
    int m_port = 0;
    std::thread m_thread;
    std::mutex m_lock;
    GstElement* m_sizeFilter = nullptr;
};

// An HTTP camera on 127.0.0.1 sending Motion JPEG (multipart/x-mixed-replace)
// of one colour at 15 frames per second, from the GUI thread's event loop.
// With a user it answers 401 until the request brings basic credentials.
class MjpegServer : public QObject {
public:
    MjpegServer(const QColor& color, const QByteArray& credentials = QByteArray())
        : m_credentials(credentials)
    {
        QImage image(320, 240, QImage::Format_RGB32);
        image.fill(color);
        QBuffer buffer(&m_jpeg);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "JPEG", 95);
        QObject::connect(&m_server, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket* socket = m_server.nextPendingConnection()) {
                socket->setParent(this);
                QObject::connect(socket, &QTcpSocket::readyRead, this, [this, socket] { answer(socket); });
            }
        });
        m_timer.setInterval(66);
        QObject::connect(&m_timer, &QTimer::timeout, this, [this] {
            const QByteArray part = "--frame\r\nContent-Type: image/jpeg\r\nContent-Length: "
                + QByteArray::number(m_jpeg.size()) + "\r\n\r\n" + m_jpeg + "\r\n";
            for (QTcpSocket* socket : qAsConst(m_streaming))
                socket->write(part);
        });
    }

    bool start()
    {
        m_timer.start();
        return m_server.listen(QHostAddress::LocalHost);
    }
    QString url(const QString& credentials = QString()) const
    {
        const QString user = credentials.isEmpty() ? QString() : credentials + QLatin1Char('@');
        return QStringLiteral("http://") + user
            + QStringLiteral("127.0.0.1:%1/video.mjpg").arg(m_server.serverPort());
    }
    int refused = 0;

private:
    void answer(QTcpSocket* socket)
    {
        QByteArray& request = m_requests[socket];
        request += socket->readAll();
        if (!request.contains("\r\n\r\n") || m_streaming.contains(socket))
            return;
        if (!m_credentials.isEmpty()
            && !request.contains("Authorization: Basic " + m_credentials.toBase64() + "\r\n")) {
            ++refused;
            socket->write("HTTP/1.1 401 Unauthorized\r\nWWW-Authenticate: Basic realm=\"cam\"\r\n"
                          "Content-Length: 0\r\n\r\n");
            request.clear();
            return;
        }
        socket->write("HTTP/1.1 200 OK\r\nContent-Type: multipart/x-mixed-replace; boundary=frame\r\n"
                      "Connection: close\r\n\r\n");
        m_streaming.append(socket);
    }

    QByteArray m_credentials;
    QByteArray m_jpeg;
    QTcpServer m_server;
    QTimer m_timer;
    QHash<QTcpSocket*, QByteArray> m_requests;
    QList<QTcpSocket*> m_streaming;
};

// A live H.264 stream of the colour bars as cameras send it.
QString cameraLaunch(int width = 320, int height = 240)
{
    return QStringLiteral("( videotestsrc is-live=true pattern=smpte ! capsfilter name=size "
                          "caps=video/x-raw,width=%1,height=%2,framerate=15/1 ! videoconvert ! "
                          "x264enc tune=zerolatency speed-preset=ultrafast key-int-max=15 ! "
                          "rtph264pay name=pay0 pt=96 config-interval=-1 )")
        .arg(width)
        .arg(height);
}
}

class TestNodeWidgetVideo : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();
    void videoFile_data();
    void videoFile();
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
    void unseenStreamStops();

private:
    QTemporaryDir m_dir;
};

void TestNodeWidgetVideo::initTestCase()
{
    QVERIFY(m_dir.isValid());
    gst_init(nullptr, nullptr);
}

void TestNodeWidgetVideo::cleanupTestCase() { }

void TestNodeWidgetVideo::videoFile_data()
{
    QTest::addColumn<QString>("encoder");
    QTest::addColumn<QString>("file");
    QTest::newRow("H.264 in MP4") << QStringLiteral("x264enc ! h264parse ! mp4mux")
                                  << QStringLiteral("bars.mp4");
    QTest::newRow("H.265 in Matroska")
        << QStringLiteral("x265enc ! h265parse ! matroskamux") << QStringLiteral("bars.mkv");
    QTest::newRow("MJPEG in AVI") << QStringLiteral("jpegenc ! avimux") << QStringLiteral("bars.avi");
}

void TestNodeWidgetVideo::videoFile()
{
    QFETCH(QString, encoder);
    QFETCH(QString, file);
    const QString path = m_dir.filePath(file);
    QString error;
    QVERIFY2(kqtest::runPipeline(QStringLiteral("%1 ! videoconvert ! %2 ! filesink location=\"%3\"")
                                     .arg(pattern(20), encoder, path),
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
