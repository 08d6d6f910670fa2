#pragma once
// The sheets of varkendale-draw-controls: pictures of controls in labelled cells, saved as
// one PNG per control family.

#include <QDir>
#include <QImage>
#include <QString>

#include <vector>

namespace drawing {

struct Cell {
    QString label;
    QImage picture;
    int scale = 0;  // 0: the sheet's
};

// One picture of labelled cells, each control picture enlarged by scale.
void saveSheet(const QDir& folder, const QString& name, const std::vector<Cell>& cells, int scale, int columns);

}  // namespace drawing
