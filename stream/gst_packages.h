#pragma once
// Which Debian package brings a GStreamer element, and the text that names a missing one.

#include <QString>
#include <QStringList>

namespace stream {

// The Debian package that brings a GStreamer element.
QString debianPackageOf(const QString& element);

// "No <what>: GStreamer element <f> (Debian package <p>) or ... is not installed."
QString missingElementText(const QString& what, const QStringList& factories);

}  // namespace stream
