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
    // The sender: station, callsign and forum password.
    void sender(const QString& Station_ID, const QString& OM_ID, const QString& ForumPassword) {
        text(QStringLiteral("Station_ID"), Station_ID);
        text(QStringLiteral("OM_ID"), OM_ID);
        text(QStringLiteral("ForumPassword"), ForumPassword);
    }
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
