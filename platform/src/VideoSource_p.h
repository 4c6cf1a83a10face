// Private: what a node's "video" attribute names, and how to write it where
// people read it (log lines, status texts) without the credentials it holds.
#pragma once

#include <QString>

namespace kq::video {

// Whether the source is a URL with a scheme and "://" (rtsp://, http://, ...)
// rather than a file path. file:// URLs count as paths.
bool isUrl(const QString& source);

// Whether the URL's scheme is one the widget plays as a live network stream:
// rtsp, rtsps, rtspt, http, https.
bool isNetworkStream(const QString& source);

// The source with the password of its user information replaced by ***
// (rtsp://user:***@host/path). Works on malformed URLs too, so a typing
// error never leaks a password.
QString redacted(const QString& source);

// The URL without its user information; user and password receive it,
// percent-decoded. A password written with '?' or '#' unencoded, as people
// type them, is taken whole.
QString withoutUserInfo(const QString& source, QString* user, QString* password);

// The text with every appearance of the source's password (as written, and
// percent-decoded) and of any user:password@ part replaced by ***, for text
// that did not come from this code (GStreamer's own messages).
QString withoutSecrets(const QString& text, const QString& source);

} // namespace kq::video
