/*
 * Names the Debian package that ships a GStreamer element, from fixed lists, and builds the
 * message for missing elements. An element on no list is named only as a generic plugin package.
 */
#include "stream/gst_packages.h"

namespace stream {

QString debianPackageOf(const QString& element) {
    // Every libav decoder is matched by its prefix, for example "avdec_h264".
    if (element.startsWith(QLatin1String("avdec_")))
        return QStringLiteral("gstreamer1.0-libav");
    static const QStringList base = {"appsrc", "appsink", "videoconvert", "audioconvert", "audioresample",
                                     "volume", "capsfilter", "queue", "decodebin", "fakesink"};
    static const QStringList good = {"mpegaudioparse", "aacparse", "ac3parse", "mpg123audiodec",
                                     "audiopanorama", "autoaudiosink", "pulsesink"};
    static const QStringList bad = {"tsdemux", "mpegvideoparse", "h264parse", "h265parse", "faad", "openh264dec"};
    static const QStringList ugly = {"mpeg2dec", "a52dec"};
    // This is tested before base, which also lists these three, so they name the core library
    // package.
    if (element == QLatin1String("queue") || element == QLatin1String("capsfilter") ||
        element == QLatin1String("fakesink"))
        return QStringLiteral("libgstreamer1.0-0");
    if (base.contains(element))
        return QStringLiteral("gstreamer1.0-plugins-base");
    if (good.contains(element))
        return QStringLiteral("gstreamer1.0-plugins-good");
    if (bad.contains(element))
        return QStringLiteral("gstreamer1.0-plugins-bad");
    if (ugly.contains(element))
        return QStringLiteral("gstreamer1.0-plugins-ugly");
    if (element == QLatin1String("libde265dec"))
        return QStringLiteral("gstreamer1.0-plugins-bad");
    return QStringLiteral("a GStreamer plugin package");
}

QString missingElementText(const QString& what, const QStringList& factories) {
    QStringList named;
    for (const QString& f : factories)
        named << QStringLiteral("%1 (Debian package %2)").arg(f, debianPackageOf(f));
    // For example, what "audio decoder" with factories {faad} gives "No audio decoder: GStreamer
    // element faad (Debian package gstreamer1.0-plugins-bad) is not installed.". Several factories
    // are joined with " or ".
    return QStringLiteral("No %1: GStreamer element %2 is not installed.").arg(what, named.join(QStringLiteral(" or ")));
}

}  // namespace stream
