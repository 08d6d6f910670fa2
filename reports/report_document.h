#pragma once
// The frame both reports share: the declaration (version 1.0, UTF-8, standalone) and the
// root element "VarkenReport", written without indentation.

#include <QByteArray>
#include <QXmlStreamWriter>

namespace reports {

class ReportDocument {
public:
    ReportDocument() : writer_(&xml_) {
        writer_.writeStartDocument(QStringLiteral("1.0"), true);
        writer_.writeStartElement(QStringLiteral("VarkenReport"));
    }
    QXmlStreamWriter& writer() { return writer_; }
    void text(const QString& element, const QString& text) { writer_.writeTextElement(element, text); }
    // Closes every open element and gives the UTF-8 bytes.
    QByteArray finish() {
        writer_.writeEndDocument();
        return xml_;
    }

private:
    QByteArray xml_;
    QXmlStreamWriter writer_;
};

}  // namespace reports
