#pragma once
// The names and places of graph files.
//
// Graph files ("decod " + video codec + audio codec + ".grf", see graphFileName) hold a
// pipeline description in gst-launch syntax (stream/graph_template.h reads and writes them).

#include <QString>

namespace stream {

// "decod " + video codec + audio codec + ".grf", e.g. "decod H264AAC.grf".
QString graphFileName(const QString& videoCodec, const QString& audioCodec);

// Where graph templates are looked for (by name without regard to letter case) and where a
// built graph is saved. Defaults: the program's directory and the current directory. An
// empty text restores the default.
void setGraphTemplateDirectory(const QString& directory);
void setGraphSaveDirectory(const QString& directory);
QString graphTemplateDirectory();
QString graphSaveDirectory();

}  // namespace stream
