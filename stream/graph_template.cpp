/*
 * Converts between graph files and GStreamer pipelines. readGraphTemplate drops comment lines,
 * parses the rest with gst_parse_launch_full and wraps a lone element in a pipeline.
 * describePipeline goes the other way: it collects the elements sources first and gathers every
 * source-pad link. It then writes runs of plain links as "a ! b ! c" lines and the remaining links
 * by element and pad name, adding the expected later links not yet made. quoteValue and
 * describeElement give one element's text with its non-default properties.
 */
#include "stream/graph_template.h"

#include "stream/gst_elements.h"
#include "stream/gst_packages.h"

#include <QFile>
#include <QStringList>

#include <algorithm>
#include <set>

namespace stream {

GstElement* readGraphTemplate(const QString& path, QString& detail) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        logGraphFault(file.errorString());
        return nullptr;
    }
    const QByteArray text = file.readAll();
    // Lines starting with '#' are comments.
    QByteArray description;
    // Only a line whose first non-blank character is '#' is dropped; a '#' later in a line stays.
    // Lines are joined with spaces, which gst-launch syntax treats as plain whitespace.
    for (const QByteArray& line : text.split('\n'))
        if (!line.trimmed().startsWith('#'))
            description += line + ' ';
    // Checked before parsing, so a file of only comments or blanks reports an empty description
    // rather than a parser message.
    if (description.trimmed().isEmpty()) {
        logGraphFault(QStringLiteral("empty graph description"));
        return nullptr;
    }
    GError* err = nullptr;
    GstParseContext* context = gst_parse_context_new();
    // With GST_PARSE_FLAG_FATAL_ERRORS a failed parse gives no partial pipeline, but the context
    // still records the element names that were not found.
    GstElement* parsed = gst_parse_launch_full(description.constData(), context, GST_PARSE_FLAG_FATAL_ERRORS, &err);
    // Read before the context is freed. detail is set only when at least one name is missing;
    // otherwise it keeps what the caller passed in.
    if (gchar** missing = gst_parse_context_get_missing_elements(context)) {
        QStringList names;
        for (gchar** m = missing; *m; ++m)
            names << QString::fromUtf8(*m);
        g_strfreev(missing);
        if (!names.isEmpty())
            detail = missingElementText(QStringLiteral("element named by the file"), names);
    }
    gst_parse_context_free(context);
    if (err) {
        logGraphFault(QString::fromUtf8(err->message));
        g_error_free(err);
        if (parsed)
            gst_object_unref(parsed);
        return nullptr;
    }
    if (!parsed) {
        logGraphFault(QStringLiteral("empty graph description"));
        return nullptr;
    }
    // A description of one element parses to that bare element, so it is moved into a new unnamed
    // pipeline and callers always get a pipeline.
    if (!GST_IS_PIPELINE(parsed)) {
        // A description of one element: the graph holds it alone.
        GstElement* single = parsed;
        parsed = gst_pipeline_new(nullptr);
        gst_bin_add(GST_BIN(parsed), single);
    }
    // ref_sink takes over a floating reference, so the caller holds one ordinary reference to
    // release with gst_object_unref.
    return GST_ELEMENT(gst_object_ref_sink(parsed));
}

bool writeGraphFile(const QString& path, const QString& text) {
    QFile file(path);
    bool saved = file.open(QIODevice::WriteOnly | QIODevice::Truncate);
    if (saved) {
        const QByteArray bytes = text.toUtf8();
        // Saved only when every byte was written and the flush succeeded.
        saved = file.write(bytes) == bytes.size() && file.flush();
        file.close();
    }
    return saved;
}

namespace {

QString quoteValue(const QString& value) {
    // An empty value is never plain, so it is written as "" and still counts as a value in
    // gst-launch syntax.
    bool plain = !value.isEmpty();
    for (QChar c : value)
        if (c.isSpace() || c == QLatin1Char('"') || c == QLatin1Char('\'') || c == QLatin1Char(',') ||
            c == QLatin1Char(';') || c == QLatin1Char('!') || c == QLatin1Char('(') || c == QLatin1Char(')') ||
            c == QLatin1Char('\\') || c == QLatin1Char('=') || c == QLatin1Char('{') || c == QLatin1Char('}'))
            plain = false;
    if (plain)
        return value;
    QString quoted = value;
    // Backslashes are doubled before quotes are escaped, so the added escapes are not doubled
    // again; for example, a"b becomes "a\"b".
    quoted.replace(QLatin1Char('\\'), QLatin1String("\\\\")).replace(QLatin1Char('"'), QLatin1String("\\\""));
    return QLatin1Char('"') + quoted + QLatin1Char('"');
}

QString describeElement(GstElement* element) {
    GstElementFactory* factory = gst_element_get_factory(element);
    // An element with no factory is written as "bin".
    QString text = QString::fromUtf8(factory ? GST_OBJECT_NAME(factory) : "bin");
    text += QStringLiteral(" name=") + quoteValue(QString::fromUtf8(GST_OBJECT_NAME(element)));
    guint count = 0;
    GParamSpec** params = g_object_class_list_properties(G_OBJECT_GET_CLASS(element), &count);
    for (guint i = 0; i < count; ++i) {
        GParamSpec* param = params[i];
        // Only properties that can be both read and set back are written. name is written above,
        // and parent and properties owned by the GstObject and GObject base types are skipped.
        if ((param->flags & G_PARAM_READWRITE) != G_PARAM_READWRITE || (param->flags & G_PARAM_DEPRECATED))
            continue;
        if (g_strcmp0(param->name, "name") == 0 || g_strcmp0(param->name, "parent") == 0)
            continue;
        if (param->owner_type == GST_TYPE_OBJECT || param->owner_type == G_TYPE_OBJECT)
            continue;
        GValue value = G_VALUE_INIT;
        g_value_init(&value, param->value_type);
        g_object_get_property(G_OBJECT(element), param->name, &value);
        // Properties still at their default are left out, so each element's text shows only what
        // differs.
        if (!g_param_value_defaults(param, &value)) {
            // Caps as gst-launch writes them; other values in their serialised form.
            gchar* s = G_VALUE_HOLDS(&value, GST_TYPE_CAPS) && gst_value_get_caps(&value)
                           ? gst_caps_to_string(gst_value_get_caps(&value))
                           : gst_value_serialize(&value);
            // A value that cannot be serialised is left out rather than written empty.
            if (s) {
                text += QLatin1Char(' ') + QString::fromUtf8(param->name) + QLatin1Char('=') +
                        quoteValue(QString::fromUtf8(s));
                g_free(s);
            }
        }
        g_value_unset(&value);
    }
    g_free(params);
    return text;
}

}  // namespace

QString describePipeline(GstElement* pipeline, GstElement* demux, const QString& fileName,
                         const LaterLinks& laterLinks) {
    if (!pipeline)
        return {};
    // The elements in order, sources first (the sorted iterator lists sinks first).
    std::vector<GstElement*> elements;
    GstIterator* it = gst_bin_iterate_sorted(GST_BIN(pipeline));
    GValue item = G_VALUE_INIT;
    while (gst_iterator_next(it, &item) == GST_ITERATOR_OK) {
        // Each element is reffed so it stays valid while pads and links are walked; the refs are
        // dropped before returning.
        elements.push_back(GST_ELEMENT(gst_object_ref(g_value_get_object(&item))));
        g_value_reset(&item);
    }
    g_value_unset(&item);
    gst_iterator_free(it);
    std::reverse(elements.begin(), elements.end());

    // A pad counts as always only when it has a template whose presence is ALWAYS; a pad without a
    // template does not.
    auto isAlways = [](GstPad* pad) {
        GstPadTemplate* t = GST_PAD_PAD_TEMPLATE(pad);
        return t && GST_PAD_TEMPLATE_PRESENCE(t) == GST_PAD_ALWAYS;
    };
    struct Link {
        GstElement* from;
        QString fromPad;
        GstElement* to;
        QString toPad;
        bool always;
    };
    // Every link from each element's source pads.
    std::vector<Link> allLinks;
    for (GstElement* e : elements) {
        GstIterator* pads = gst_element_iterate_src_pads(e);
        GValue v = G_VALUE_INIT;
        while (gst_iterator_next(pads, &v) == GST_ITERATOR_OK) {
            auto* pad = GST_PAD(g_value_get_object(&v));
            if (GstPad* peer = gst_pad_get_peer(pad)) {
                if (GstElement* to = gst_pad_get_parent_element(peer)) {
                    allLinks.push_back({e, QString::fromUtf8(GST_OBJECT_NAME(pad)), to,
                                        QString::fromUtf8(GST_OBJECT_NAME(peer)), isAlways(pad) && isAlways(peer)});
                    gst_object_unref(to);  // still held by the pipeline
                }
                gst_object_unref(peer);
            }
            g_value_reset(&v);
        }
        g_value_unset(&v);
        gst_iterator_free(pads);
    }
    // Both helpers scan allLinks linearly. The Link pointers they hand out stay valid because
    // allLinks is not changed after it is filled.
    auto linksFrom = [&](GstElement* e) {
        std::vector<const Link*> out;
        for (const Link& l : allLinks)
            if (l.from == e)
                out.push_back(&l);
        return out;
    };
    auto linksInto = [&](GstElement* e) {
        int n = 0;
        for (const Link& l : allLinks)
            if (l.to == e)
                ++n;
        return n;
    };
    std::set<GstElement*> written;
    std::set<const Link*> chained;
    QStringList lines;
    lines << QStringLiteral("# Varkendale playback graph \"%1\" (gst-launch-1.0 syntax)").arg(fileName);
    // Each element not yet written starts a line and pulls in successors while the link is plain.
    // For example, a→b→c, with c linked to d and e, gives "a ! b ! c", and d and e then start
    // lines of their own.
    for (GstElement* start : elements) {
        if (written.count(start))
            continue;
        QString line = describeElement(start);
        written.insert(start);
        GstElement* current = start;
        for (;;) {
            const auto out = linksFrom(current);
            if (out.size() != 1)
                break;
            // The same parent is also required, so a chain never crosses into or out of a nested
            // bin.
            const Link* l = out.front();
            // A plain "a ! b" link: always pads on both sides, b fed by this link only.
            if (!l->always || written.count(l->to) || linksInto(l->to) != 1 ||
                GST_OBJECT_PARENT(l->to) != GST_OBJECT_PARENT(current))
                break;
            line += QStringLiteral(" ! ") + describeElement(l->to);
            written.insert(l->to);
            chained.insert(l);
            current = l->to;
        }
        lines << line;
    }
    // The other links by pad name. The demultiplexer's streams are linked by the graph when
    // it runs; other pads that come and go (a decoder chosen by content) are written as links
    // made when the pad comes.
    for (const Link& l : allLinks) {
        if (chained.count(&l) || l.from == demux)
            continue;
        // The pad is looked up again by name. A sometimes or request pad is not found as a static
        // pad, so it is written without a pad name, as in "dec. ! conv.sink", while a static one
        // gives "queue.src ! conv.sink".
        GstPad* pad = gst_element_get_static_pad(l.from, l.fromPad.toUtf8().constData());
        const bool dynamic = !pad || !isAlways(pad);
        if (pad)
            gst_object_unref(pad);
        lines << QStringLiteral("%1.%2 ! %3.%4")
                     .arg(QString::fromUtf8(GST_OBJECT_NAME(l.from)), dynamic ? QString() : l.fromPad,
                          QString::fromUtf8(GST_OBJECT_NAME(l.to)), l.toPad);
    }
    // Expected links whose pad has not appeared yet are written in the same pad-less form, always
    // into the target's pad named sink.
    for (const auto& [from, to] : laterLinks) {
        const bool made = std::any_of(allLinks.begin(), allLinks.end(),
                                      [&](const Link& l) { return l.from == from && l.to == to; });
        if (!made)
            lines << QStringLiteral("%1. ! %2.sink").arg(QString::fromUtf8(GST_OBJECT_NAME(from)),
                                                         QString::fromUtf8(GST_OBJECT_NAME(to)));
    }
    for (GstElement* e : elements)
        gst_object_unref(e);
    // Each line ends with a newline, the last included.
    return lines.join(QLatin1Char('\n')) + QLatin1Char('\n');
}

}  // namespace stream
