#include "journals/grid_cells.h"

#include <algorithm>
#include <bit>
#include <cmath>

namespace {
void appendVarint(QByteArray& out, quint64 value) {
    while (value >= 0x80) {
        out.append(static_cast<char>((value & 0x7F) | 0x80));
        value >>= 7;
    }
    out.append(static_cast<char>(value));
}

quint64 readVarint(const char*& p) {
    quint64 value = 0;
    int shift = 0;
    for (;;) {
        const auto byte = static_cast<unsigned char>(*p++);
        value |= static_cast<quint64>(byte & 0x7F) << shift;
        if (!(byte & 0x80)) return value;
        shift += 7;
    }
}
}  // namespace

void GridCells::resize(int rows, int columns) {
    rows = std::max(0, rows);
    columns = std::max(0, columns);
    if (columns == columns_) {
        cells_.resize(static_cast<size_t>(rows) * columns, kEmpty);
    } else {
        std::vector<quint64> cells(static_cast<size_t>(rows) * columns, kEmpty);
        const int keepRows = std::min(rows, rows_), keepColumns = std::min(columns, columns_);
        for (int r = 0; r < keepRows; ++r)
            for (int c = 0; c < keepColumns; ++c) cells[static_cast<size_t>(r) * columns + c] = at(r, c);
        cells_.swap(cells);
    }
    const bool shrunk = static_cast<qint64>(rows) * columns < static_cast<qint64>(rows_) * columns_;
    rows_ = rows;
    columns_ = columns;
    if (shrunk && cells_.capacity() > 4 * cells_.size() + 1024) cells_.shrink_to_fit();
    if (shrunk && arenaBytes() > (1 << 16)) compactArena();
}

void GridCells::reserve(int rows) { cells_.reserve(static_cast<size_t>(std::max(0, rows)) * columns_); }

void GridCells::clearRows(int fromRow) {
    if (fromRow >= rows_) return;
    std::fill(cells_.begin() + static_cast<qptrdiff>(std::max(0, fromRow)) * columns_, cells_.end(), kEmpty);
    if (fromRow <= 0) arena_.clear();
}

void GridCells::setNumber(int row, int column, double value) {
    at(row, column) = std::isnan(value) ? kEmpty : std::bit_cast<quint64>(value);
}

void GridCells::setText(int row, int column, const QString& text) {
    if (text.isEmpty()) {
        at(row, column) = kEmpty;
        return;
    }
    setText(row, column, QByteArrayView(text.toUtf8()));
}

void GridCells::setText(int row, int column, QByteArrayView utf8) {
    at(row, column) = utf8.isEmpty() ? kEmpty : kTag | append(arena_, utf8.data(), utf8.size());
}

quint64 GridCells::append(std::vector<QByteArray>& arena, const char* utf8, qsizetype length) {
    // Blocks double from 4 KB to 1 MB: a small grid stays small.
    constexpr qsizetype kFirstBlock = 4096, kBlock = 1 << 20;
    const qsizetype needed = length + 10;  // the varint takes at most 10 bytes
    if (arena.empty() || arena.back().size() + needed > arena.back().capacity()) {
        const qsizetype size = arena.empty() ? kFirstBlock : std::min(kBlock, 2 * arena.back().capacity());
        arena.emplace_back();
        arena.back().reserve(std::max(size, needed));
    }
    QByteArray& block = arena.back();
    const auto offset = static_cast<quint64>(block.size());
    appendVarint(block, static_cast<quint64>(length));
    block.append(utf8, length);
    return ((static_cast<quint64>(arena.size() - 1) << 32) | offset) + 1;
}

const char* GridCells::textStart(quint64 bits) const {
    const quint64 place = (bits & ~kTag) - 1;
    return arena_[static_cast<size_t>(place >> 32)].constData() + (place & 0xFFFFFFFFULL);
}

double GridCells::number(int row, int column) const {
    const quint64 bits = at(row, column);
    return isTagged(bits) ? 0.0 : std::bit_cast<double>(bits);
}

QString GridCells::text(int row, int column) const {
    const quint64 bits = at(row, column);
    if (!isTagged(bits) || bits == kEmpty) return {};
    const char* p = textStart(bits);
    const auto length = static_cast<qsizetype>(readVarint(p));
    return QString::fromUtf8(p, length);
}

qint64 GridCells::arenaBytes() const {
    qint64 bytes = 0;
    for (const QByteArray& block : arena_) bytes += block.capacity();
    return bytes;
}

qint64 GridCells::bytes() const { return static_cast<qint64>(cells_.capacity() * sizeof(quint64)) + arenaBytes(); }

void GridCells::compactArena() {
    std::vector<QByteArray> arena;
    for (quint64& bits : cells_) {
        if (!isTagged(bits) || bits == kEmpty) continue;
        const char* p = textStart(bits);
        const auto length = static_cast<qsizetype>(readVarint(p));
        bits = kTag | append(arena, p, length);
    }
    arena_.swap(arena);
}
