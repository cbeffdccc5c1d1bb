/*
 * Lays out reports the way a line printer does. A cursor (m_x, m_y) advances through print, zone
 * and endLine. Each drawn item goes to the backend's draw hook and is also recorded on the current
 * page. ready() begins the document on the first drawing. Once the printer has failed, been
 * abandoned or ended, every drawing call does nothing.
 */
#include "reports/ReportPrinter.h"

#include <QStringList>
#include <algorithm>
#include <cmath>
#include <map>

namespace qv {

QStringList ReportPrinter::Page::lines() const {
    // Items whose tops lie within a small distance share a line.
    std::map<long, std::vector<const Item*>> rows;
    for (const Item& item : items)
        if (item.kind == Item::Text) rows[std::lround(item.y * 10)].push_back(&item);
    QStringList out;
    for (auto& [y, row] : rows) {
        std::stable_sort(row.begin(), row.end(), [](const Item* a, const Item* b) { return a->x < b->x; });
        QString text;
        double end = 0;
        for (const Item* item : row) {
            // A blank is added only where an item starts more than 0.01 right of the previous
            // item's end.
            if (!text.isEmpty() && item->x > end + 0.01) text += QLatin1Char(' ');
            text += item->text;
            end = item->x2;
        }
        out << text;
    }
    return out;
}

void ReportPrinter::setFontSize(double points) {
    m_points = points;
}

void ReportPrinter::resetScale() {
    m_x = 0;
    m_y = 0;
}

double ReportPrinter::textWidth(const QString& text) const {
    return textWidthMm(text, m_points) / mmPerUnitX();
}

double ReportPrinter::lineAdvance() const {
    const double natural = lineSpacingMm(m_points) / mmPerUnitY();
    return m_advanceLimit > 0 ? std::min(natural, m_advanceLimit) : natural;
}

double ReportPrinter::zoneWidth() const {
    return 14 * averageCharWidthMm(m_points) / mmPerUnitX();
}

// A failed begin sets m_failed, so later calls return false instead of trying to begin again.
bool ReportPrinter::ready() {
    if (m_failed || m_abandoned || m_ended) return false;
    if (!m_begun) {
        m_begun = true;
        if (!beginDocument()) {
            m_failed = true;
            return false;
        }
        m_pages.emplace_back();
    }
    return true;
}

void ReportPrinter::add(Item item) {
    switch (item.kind) {
    case Item::Text:
        drawText(item);
        break;
    case Item::Line:
        drawLine(item);
        break;
    case Item::Box:
        drawBox(item);
        break;
    case Item::Image:
        drawPicture(item);
        break;
    }
    // The item is recorded after the backend draws it, so pages() matches what was sent to the
    // backend.
    m_pages.back().items.push_back(std::move(item));
}

void ReportPrinter::printPiece(const QString& piece) {
    // An empty piece neither creates an item nor begins the document.
    if (piece.isEmpty() || !ready()) return;
    const double right = scaleWidth();
    double width = textWidth(piece);
    if (m_x + width > right + 1e-9) {
        // A piece wraps only when it starts at x 0 and is wider than the whole page. Otherwise it
        // is moved left.
        if (m_x <= 0 && width > right) {
            // A line wider than the page (a long note) goes on in the next
            // lines, broken after a blank where one is near.
            qsizetype fit = 1;
            // fit starts at 1, so every line takes at least one character and the recursion always
            // makes progress.
            while (fit < piece.size() && textWidth(piece.left(fit + 1)) <= right)
                ++fit;
            const qsizetype blank = piece.lastIndexOf(QLatin1Char(' '), fit - 1);
            // The break falls at a blank only if that blank lies past half of fit. With fit 40, a
            // blank at 30 gives cut 31, while a blank at 10 gives cut 40, in mid-word.
            const qsizetype cut = blank > fit / 2 ? blank + 1 : fit;
            printPiece(piece.left(cut));
            endLine();
            printPiece(piece.mid(cut));
            return;
        }
        // A field at a fixed column that would run past the edge ends at it.
        m_x = std::max(0.0, right - width);
    }
    Item item;
    item.kind = Item::Text;
    item.x = m_x;
    item.y = m_y;
    item.x2 = m_x + width;
    item.y2 = m_y + lineAdvance();
    item.text = piece;
    item.points = m_points;
    m_x = item.x2;
    add(std::move(item));
}

void ReportPrinter::print(const QString& text) {
    // A CR LF pair, or a CR or LF alone, starts the next line.
    qsizetype from = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c != QLatin1Char('\r') && c != QLatin1Char('\n')) continue;
        printPiece(text.mid(from, i - from));
        endLine();
        // CR LF counts as one break. "a\r\n\nb" ends two lines.
        if (c == QLatin1Char('\r') && i + 1 < text.size() && text[i + 1] == QLatin1Char('\n')) ++i;
        from = i + 1;
    }
    printPiece(text.mid(from));
}

void ReportPrinter::zone() {
    const double w = zoneWidth();
    if (w <= 0) return;
    // The cursor moves to the next zone boundary strictly after m_x. With w 20, x 0 goes to 20, x
    // 20 to 40 and x 25 to 40.
    m_x = (std::floor(m_x / w + 1e-9) + 1) * w;
}

void ReportPrinter::endLine() {
    m_x = 0;
    m_y += lineAdvance();
}

void ReportPrinter::line(double x1, double y1, double x2, double y2, std::uint32_t colour) {
    if (!ready()) return;
    Item item;
    item.kind = Item::Line;
    item.x = x1;
    item.y = y1;
    item.x2 = x2;
    item.y2 = y2;
    item.colour = colour;
    add(std::move(item));
}

void ReportPrinter::filledBox(double x1, double y1, double x2, double y2, std::uint32_t colour) {
    if (!ready()) return;
    Item item;
    item.kind = Item::Box;
    item.x = std::min(x1, x2);
    item.y = std::min(y1, y2);
    item.x2 = std::max(x1, x2);
    item.y2 = std::max(y1, y2);
    item.colour = colour;
    add(std::move(item));
}

void ReportPrinter::picture(Picture which, double x, double y, double width, double height) {
    if (!ready()) return;
    Item item;
    item.kind = Item::Image;
    item.picture = which;
    item.x = x;
    item.y = y;
    item.x2 = x + (width < 0 ? pictureWidthMm(which) / mmPerUnitX() : width);
    item.y2 = y + (height < 0 ? pictureHeightMm(which) / mmPerUnitY() : height);
    add(std::move(item));
}

void ReportPrinter::endPage() {
    if (!ready()) return;
    // When newPage fails, no new page record is added and all later drawing stops.
    if (!newPage()) {
        m_failed = true;
        return;
    }
    m_pages.emplace_back();
    m_x = 0;
    m_y = 0;
}

void ReportPrinter::endDocument() {
    if (!ready()) return;
    if (!finishDocument()) m_failed = true;
    // m_ended is set even when finishDocument fails, so no more drawing is taken.
    m_ended = true;
}

void ReportPrinter::abandon() {
    if (m_abandoned || m_ended) return;
    // The backend is aborted only when a document was begun and has not failed.
    if (m_begun && !m_failed) abortDocument();
    m_abandoned = true;
    m_pages.clear();
}

} // namespace qv
