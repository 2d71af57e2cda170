#pragma once
// The cells of a result grid, kept small enough for a million rows: every
// cell is eight bytes, either a number (formatted by its column when shown)
// or a text held as UTF-8 in an arena of blocks, or empty. Neither grows by
// copying what it holds while a fill writes: the cells are reserved for the
// rows to come and the arena adds blocks. Numbers stay numbers, so
// a fill stores a duration or a date once and the grid formats only the
// cells it shows or exports. The cells of a long grid and the arena's large
// blocks are on huge pages (platform/huge_pages.h): a million rows are a
// hundred megabytes touched for the first time while the grid fills.

#include "platform/huge_pages.h"

#include <QByteArrayView>
#include <QString>
#include <QtGlobal>
#include <memory>
#include <vector>

class GridCells {
public:
    // Rows and columns of the body (the header row is not held here).
    void resize(int rows, int columns);
    // Room for that many rows, so that growing to them copies nothing.
    void reserve(int rows);
    int rows() const { return rows_; }
    int columns() const { return columns_; }

    void clear(int row, int column) { at(row, column) = kEmpty; }
    void clearRows(int fromRow);
    void setNumber(int row, int column, double value);
    void setText(int row, int column, const QString& text);
    void setText(int row, int column, QByteArrayView utf8);

    bool isEmpty(int row, int column) const { return at(row, column) == kEmpty; }
    bool isNumber(int row, int column) const { return !isTagged(at(row, column)); }
    double number(int row, int column) const;
    QString text(int row, int column) const;  // "" for numbers and empty cells

    // Bytes held (cells and arena), for the benchmark's figures.
    qint64 bytes() const;

private:
    // A quiet NaN with the sign bit set is never a number we store (every
    // NaN given as a number is stored as empty): it tags empty and text cells.
    static constexpr quint64 kTag = 0xFFF8000000000000ULL;
    static constexpr quint64 kEmpty = kTag;
    static bool isTagged(quint64 bits) { return (bits & kTag) == kTag; }

    quint64& at(int row, int column) { return cells_[static_cast<size_t>(row) * columns_ + column]; }
    const quint64& at(int row, int column) const { return cells_[static_cast<size_t>(row) * columns_ + column]; }
    // Rebuilds the arena from the texts still referenced (after the grid shrank).
    void compactArena();
    qint64 arenaBytes() const;
    // Where a text starts: (block << 32 | offset) + 1 below the tag.
    const char* textStart(quint64 bits) const;
    // Per text: its UTF-8 length as a varint, then the bytes, in blocks of
    // 4 KiB doubling up to one huge page (2 MiB); a longer text has a block
    // of its own.
    struct Block {
        platform::Bytes bytes;
        qsizetype used = 0, capacity = 0;
    };
    static quint64 append(std::vector<Block>& arena, const char* utf8, qsizetype length);
    static const char* textAt(const std::vector<Block>& arena, quint64 bits);
    // A text's cell bits: a short text that the column holds already (a
    // workstation's name, an operator, a type, yes or no) refers to the same
    // bytes, found by a hash of its bytes.
    using KnownTexts = std::vector<std::unique_ptr<quint64[]>>;  // per column
    quint64 store(std::vector<Block>& arena, KnownTexts& known, int column, const char* utf8, qsizetype length) const;

    int rows_ = 0, columns_ = 0;
    std::vector<quint64> cells_;
    std::vector<Block> arena_;
    KnownTexts known_;  // the short texts each column holds (store()); empty until one comes
};
