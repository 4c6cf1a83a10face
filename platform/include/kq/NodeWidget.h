// The live-video widget of a node (camera), with an optional on-screen
// display over the picture.
#pragma once

#include <kq/CoordinateSystem.h>
#include <kq/NodeConfigSession.h>
#include <kq/kqplatform_export.h>
#include <kqm/Smart.h>

#include <QColor>
#include <QImage>
#include <QPointer>
#include <QSize>
#include <QString>
#include <QWidget>

class QMovie;
class QTimer;

namespace kq {

class OnScreenDisplay;
namespace video {
    class VideoStream;
}

// Identifier of a node, as the node database knows it.
typedef QString NodeID;

// Shows a node's live image, letterboxed (CoordinateSystem::letterbox) on the
// background colour, at the video's frame rate, with an on-screen display on
// top.
//
// Video source. The picture comes from the node's session:
// - session attribute "video" (a string): the path of an image file (resource
//   paths allowed). Animated formats (GIF, animated WebP/PNG where Qt reads
//   them) play through QMovie frame by frame, still images show unchanged.
//   A file that cannot be read logs a warning and falls back to the scene
//   below;
// - when the library is built with GStreamer, "video" may also name a video
//   file (any container and codec the installed GStreamer decodes; it loops
//   at its end) or a camera stream: rtsp://, rtsps:// (credentials in the URL
//   as cameras take them, rtsp://user:password@host/path) or http(s)://.
//   Frames are decoded off the GUI thread and shown as they arrive, at the
//   stream's own size and rate; frameRate() and advanceFrame() do not pace
//   them. Until the first frame, and whenever the stream fails, statusText()
//   says why in a line drawn over the picture; a failed camera stream is
//   retried with a growing back-off. Hidden for a few seconds after being
//   shown, the widget stops its stream and starts it again when shown. The
//   password of a URL never appears in a log line or text of the widget
//   (rtsp://user:***@host/path). An rtsps:// camera must present a
//   certificate the system trusts, or one of those in the PEM file that
//   session attribute "videoTrust" names (a camera's self-signed
//   certificate); any other is refused ("untrusted certificate");
// - otherwise a synthetic test scene at the size of the session's
//   imageRect(): a gradient background, a grid, shapes that move from frame
//   to frame, and the frame number and time stamp, so a viewer sees it live.
//   Without a session, or with an empty image rectangle, the scene is
//   640 x 360; a side longer than 8192 pixels scales the scene down to fit
//   8192 x 8192, keeping the image's aspect ratio.
// Frames advance from a timer at frameRate() frames per second (a movie uses
// its own frame delays) while the widget is visible; advanceFrame() advances
// one frame at once, which is what tests use after setFrameRate(0).
//
// Camera steering. The widget steers a digital pan/tilt/zoom of the picture:
// with step PTZ enabled a left click centres the view on the clicked point;
// with continuous PTZ enabled the wheel zooms in and out and a left drag pans.
// Every change emits zoomChanged.
class KQPLATFORM_EXPORT NodeWidget : public QWidget {
    Q_OBJECT
public:
    enum ENodeViewMode {
        NVM_Fit = 0, // letterboxed: scaled uniformly to fit, centred
        NVM_Stretch = 1, // scaled to fill the whole widget (aspect ratio lost)
    };

    enum DisplayFlag {
        DF_Caption = 0x1, // the node's identifier drawn at the top left
        DF_FrameInfo = 0x2, // frame size and rate drawn at the bottom left, once there is a frame
    };
    Q_DECLARE_FLAGS(DisplayFlags, DisplayFlag)

    NodeWidget(QWidget* parent, ENodeViewMode mode, const QColor& background);
    ~NodeWidget() override;

    ENodeViewMode viewMode() const { return m_viewMode; }
    void setViewMode(ENodeViewMode mode);
    QColor backgroundColor() const { return m_background; }

    // Both flags are set at construction.
    DisplayFlags displayFlags() const { return m_displayFlags; }
    void setDisplayFlags(DisplayFlags flags);
    void setDisplayFlag(DisplayFlag flag, bool on);

    // Shows the node of that session (a null handle shows the 640 x 360
    // scene of no node). id names the node in the caption and the signals.
    // Emits frameSizeChanged when the frame size changes.
    void setSession(kqm::smart<INodeConfigSession> session, const NodeID& id = NodeID());
    // Shows the node with that identifier from NodeDB::getDB(); an unknown
    // identifier shows no node and returns false.
    bool setNode(const NodeID& id);
    kqm::smart<INodeConfigSession> session() const { return m_session; }
    NodeID nodeId() const { return m_nodeId; }

    // The display drawn over the video (not owned; may be null to remove).
    // Installing raises its drawing widget above the picture.
    void setOnScreenDisplay(OnScreenDisplay* display);
    OnScreenDisplay* onScreenDisplay() const;
    // Erases every control of the installed display; nothing without one.
    void clearOnScreenDisplay();

    // enable: whether a click centres the view (step) or wheel and drag move it
    // (continuous). showCursor: whether the mouse cursor shows the mode
    // (cross for step, open hand for continuous) while it is enabled.
    void setEnableStepPTZ(bool enable, bool showCursor);
    void setEnableContinuousPTZ(bool enable, bool showCursor);
    bool isStepPTZEnabled() const { return m_stepPTZ; }
    bool isContinuousPTZEnabled() const { return m_continuousPTZ; }
    // Digital zoom in percent (100 = whole picture, up to 800) and the
    // picture point shown at the centre, in frame pixels.
    int zoom() const { return m_zoom; }
    QPoint zoomCentre() const { return m_zoomCentre; }
    void setZoom(int percent, const QPoint& centre);

    // The node's deskew settings: session attribute "deskew", a JSON object
    // (QVariantMap, or a string holding the JSON text) with the keys
    //   "view" (int), "channel" (int), "angles" (string "pan:tilt:roll"),
    //   "lensStrength" (int, thousandths), "mode" (string),
    //   "lensCorrection" (bool), "deskew" (bool)
    // (see SDeskewParams). A missing key, or one of the wrong type, keeps that
    // field's default; a null session, a session that is not a
    // MemoryConfigSession or one without the attribute gives the defaults.
    static SDeskewParams getDeskewParams(kqm::smart<INodeConfigSession> session);

    // Frames per second of the timer; 0 stops it (advanceFrame still works).
    // Default 25; values are clamped to 0..100.
    void setFrameRate(int fps);
    int frameRate() const { return m_frameRate; }
    // Shows the next frame now.
    void advanceFrame();
    // Frames shown since the source was set (the first frame is number 0).
    int frameNumber() const { return m_frameNumber; }
    // The frame shown, at its own size. A video stream's frame is converted
    // from the decoder's YUV when asked for (once per frame); painting
    // converts only the pixels it shows.
    QImage currentFrame() const;
    QSize frameSize() const { return m_frame.size(); }
    // Where the frame is drawn, in widget pixels.
    QRect videoRect() const;
    // Why no live picture shows ("Connecting...", "No video: authentication
    // failed. Reconnecting in 4 s"), empty while one does.
    QString statusText() const;

Q_SIGNALS:
    void zoomChanged(kq::NodeID id, int zoom, int x, int y);
    void frameSizeChanged(kq::NodeID id, QSize size);

protected:
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;

private:
    void openSource();
    void openStream(const QString& source);
    void showStreamFrame();
    void setStatus(const QString& status);
    void renderScene();
    void setFrame(const QImage& frame);
    void restartTimer();
    void updateCursor();
    QPoint framePoint(const QPoint& widgetPos) const;
    QRectF sourceRect() const;

    ENodeViewMode m_viewMode;
    QColor m_background;
    DisplayFlags m_displayFlags;
    kqm::smart<INodeConfigSession> m_session;
    NodeID m_nodeId;
    QPointer<OnScreenDisplay> m_display;
    bool m_stepPTZ = false;
    bool m_continuousPTZ = false;
    bool m_stepCursor = false;
    bool m_continuousCursor = false;
    int m_zoom = 100;
    QPoint m_zoomCentre;
    QPoint m_panFrom;
    bool m_panning = false;
    int m_frameRate = 25;
    int m_frameNumber = 0;
    QSize m_sceneSize;
    QImage m_still;
    QMovie* m_movie = nullptr;
    QImage m_frame;
    QTimer* m_timer = nullptr;
};

} // namespace kq

Q_DECLARE_OPERATORS_FOR_FLAGS(kq::NodeWidget::DisplayFlags)
