#pragma once

#include <QString>
#include <QStringList>
#include <cstdint>
#include <vector>

namespace qv {

// The printer the reports draw on, in the page's own units: after
// resetScale() the printable area is 200 x 285 units in portrait and
// 285 x 200 in landscape, left and top 0. Fonts keep their size in points
// whatever the page. Text is printed the way a line printer prints:
//
//   print("a"); print("b");   "ab" (direct continuation, the ';' of a list)
//   zone();                   to the next print zone (14 average character
//                             widths apart, counted from x 0; the ',')
//   endLine();                x 0 on the next line (the line end)
//
// A carriage return or line feed inside a printed text also moves to the
// start of the next line. Nothing runs past the right edge: a text that
// would moves left to end at it, and a line wider than the page continues
// on the next lines. The line advance is the font's line spacing, or
// less when setLineAdvanceLimit() asks for less, so that a page's rows fit.
//
// Every drawn item is also kept, page by page, in unit coordinates
// (pages()): the reports' tests read what was laid out without a printer,
// and any backend can be checked the same way.
//
// The document begins with the first drawing. A backend that cannot begin
// or write it sets failed(); drawing then does nothing more. abandon()
// drops the document (nothing reaches the printer) and endDocument()
// hands it over. After either, the printer takes no more drawing.
//
// Backends: RecordedPrinter (fixed metrics, no output; reports/) and
// QtReportPrinter (QPainter on a QPrinter or PDF; reports/ui/).
class ReportPrinter {
public:
    // The two pictures of the reports: the logo and the watermark.
    enum class Picture { Logo, Watermark };

    struct Item {
        enum Kind { Text, Line, Box, Image };
        Kind kind = Text;
        // Text: top-left (x, y) and bottom-right (x2, y2) of the text's
        // line box. Line: its ends. Box and Image: the rectangle.
        double x = 0, y = 0, x2 = 0, y2 = 0;
        QString text;                    // Text only
        double points = 0;               // Text: font size
        std::uint32_t colour = 0;        // Line and Box, 0xBBGGRR
        Picture picture = Picture::Logo; // Image only
    };
    struct Page {
        std::vector<Item> items;
        // The texts of the page's lines, top to bottom, each line's items
        // left to right and joined with one blank where they do not touch;
        // for tests and checks.
        QStringList lines() const;
    };

    virtual ~ReportPrinter() = default;

    // Page set-up.
    void setFontSize(double points);
    double fontSize() const { return m_points; }
    // Scale back to the page: 200 x 285 or 285 x 200 units, position 0, 0.
    void resetScale();
    bool landscape() const { return isLandscape(); }
    double scaleWidth() const { return landscape() ? 285.0 : 200.0; }
    double scaleHeight() const { return landscape() ? 200.0 : 285.0; }

    // The print position.
    double currentX() const { return m_x; }
    double currentY() const { return m_y; }
    void setCurrentX(double x) { m_x = x; }
    void setCurrentY(double y) { m_y = y; }

    // Print items (see above).
    void print(const QString& text);
    void zone();
    void endLine();
    void printLine(const QString& text) {
        print(text);
        endLine();
    }

    // Drawing; colours 0xBBGGRR.
    void line(double x1, double y1, double x2, double y2, std::uint32_t colour = 0);
    void filledBox(double x1, double y1, double x2, double y2, std::uint32_t colour);
    // In the picture's own size when width or height is not given (< 0).
    void picture(Picture which, double x, double y, double width = -1, double height = -1);

    void endPage();
    void endDocument();
    void abandon();

    // Metrics of the current font, in units.
    double textWidth(const QString& text) const;
    double lineAdvance() const;
    double zoneWidth() const;
    // The line advance never exceeds this (units); 0 for no limit.
    void setLineAdvanceLimit(double units) { m_advanceLimit = units; }

    // State.
    bool begun() const { return m_begun; }
    bool failed() const { return m_failed; }
    bool abandoned() const { return m_abandoned; }
    bool ended() const { return m_ended; }
    const std::vector<Page>& pages() const { return m_pages; }

protected:
    // Backend hooks. Coordinates are units of the current page; sizes in points.
    virtual bool isLandscape() const = 0;
    // Millimetres per unit across and down, after resetScale().
    virtual double mmPerUnitX() const = 0;
    virtual double mmPerUnitY() const = 0;
    // Font metrics in millimetres at the given size.
    virtual double textWidthMm(const QString& text, double points) const = 0;
    virtual double lineSpacingMm(double points) const = 0;
    virtual double averageCharWidthMm(double points) const = 0;
    // The picture's own size in millimetres.
    virtual double pictureWidthMm(Picture which) const = 0;
    virtual double pictureHeightMm(Picture which) const = 0;

    // False when the document cannot be begun.
    virtual bool beginDocument() = 0;
    virtual void drawText(const Item& item) = 0;
    virtual void drawLine(const Item& item) = 0;
    virtual void drawBox(const Item& item) = 0;
    virtual void drawPicture(const Item& item) = 0;
    // False when the page cannot be written.
    virtual bool newPage() = 0;
    virtual bool finishDocument() = 0;
    virtual void abortDocument() = 0;

private:
    // Begins the document on the first drawing; false when nothing may be drawn.
    bool ready();
    void add(Item item);
    void printPiece(const QString& piece);

    double m_points = 10;
    double m_x = 0, m_y = 0;
    double m_advanceLimit = 0;
    bool m_begun = false, m_failed = false, m_abandoned = false, m_ended = false;
    std::vector<Page> m_pages;
};

} // namespace qv
