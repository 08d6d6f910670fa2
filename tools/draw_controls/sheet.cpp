/*
 * Draws labelled pictures into a grid of equal cells on a white image and saves it under the given
 * name in the folder. Every cell takes the size of the largest scaled picture, with the label
 * written under the picture, and a failed save is only reported on stderr.
 */
#include "sheet.h"

#include <QPainter>

#include <algorithm>
#include <cstdio>

namespace drawing {

void saveSheet(const QDir& folder, const QString& name, const std::vector<Cell>& cells, int scale, int columns) {
    auto scaleOf = [scale](const Cell& c) { return c.scale ? c.scale : scale; };
    int cellW = 0, cellH = 0;
    for (const Cell& c : cells) {
        cellW = std::max(cellW, c.picture.width() * scaleOf(c));
        cellH = std::max(cellH, c.picture.height() * scaleOf(c));
    }
    // Cells are at least 110 px wide for the label, plus a 5 px margin each side, and 26 px under
    // the picture hold the label: a 20x10 picture at scale 3 gives 120x56 cells.
    cellW = std::max(cellW, 110) + 10;
    cellH += 26;
    const int rows = (int(cells.size()) + columns - 1) / columns;
    QImage sheet(columns * cellW, rows * cellH, QImage::Format_RGB32);
    sheet.fill(Qt::white);
    QPainter p(&sheet);
    p.setFont(QFont("DejaVu Sans", 8));
    for (size_t i = 0; i < cells.size(); ++i) {
        const int x = int(i % columns) * cellW + 5, y = int(i / columns) * cellH + 5;
        const QImage& pic = cells[i].picture;
        const int s = scaleOf(cells[i]);
        p.drawImage(QRect(x, y, pic.width() * s, pic.height() * s), pic);
        p.setPen(Qt::black);
        p.drawText(QRect(x, y + pic.height() * s + 2, cellW - 10, 16), Qt::AlignLeft | Qt::AlignTop, cells[i].label);
    }
    p.end();
    const QString path = folder.filePath(name);
    if (!sheet.save(path))
        std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
}

}  // namespace drawing
