/*
 * Holds each cell as eight bytes: a double's own bits, or a tagged value that is empty or points
 * into an arena of text blocks. Texts go through store(), which appends long texts and shares
 * short ones within a column through a hash table. append() writes a varint length and then the
 * bytes into the last block, and textAt() turns cell bits back into a pointer. When the grid
 * shrinks, compactArena() rewrites every text cell, so only the texts still referenced survive.
 */
#include "journals/grid_cells.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <memory>
#include <new>

namespace {
// Texts up to this many bytes are looked for among the ones the column
// holds already, in a table of this many places per column.
constexpr qsizetype kShortText = 32;
constexpr size_t kKnownPlaces = 1024;

// Base-128, low seven bits first, a set high bit meaning more bytes follow: 0xAC 0x02 gives 0x2C +
// (2 << 7) = 300; p ends past the last byte.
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
    // With the same column count the row-major indices of the kept cells do not change, so only
    // the end of the vector grows or is cut.
    if (columns == columns_) {
        cells_.resize(static_cast<size_t>(rows) * columns, kEmpty);
    } else {
        // A new column count moves each kept cell to r * columns + c in a fresh buffer of empty
        // cells.
        std::vector<quint64> cells(static_cast<size_t>(rows) * columns, kEmpty);
        const int keepRows = std::min(rows, rows_), keepColumns = std::min(columns, columns_);
        for (int r = 0; r < keepRows; ++r)
            for (int c = 0; c < keepColumns; ++c) cells[static_cast<size_t>(r) * columns + c] = at(r, c);
        cells_.swap(cells);
    }
    // Compared in 64 bits against the old rows_ and columns_, which must not be updated before
    // this line.
    const bool shrunk = static_cast<qint64>(rows) * columns < static_cast<qint64>(rows_) * columns_;
    // The known-text tables are indexed by column, so a new column count discards them; the arena
    // keeps its bytes.
    if (columns != columns_) known_.clear();
    rows_ = rows;
    columns_ = columns;
    if (shrunk && cells_.capacity() > 4 * cells_.size() + 1024) cells_.shrink_to_fit();
    if (shrunk && arenaBytes() > (1 << 16)) compactArena();
}

void GridCells::reserve(int rows) {
    const size_t cells = static_cast<size_t>(std::max(0, rows)) * columns_;
    if (cells <= cells_.capacity()) return;
    // A buffer of its own, huge pages asked for before any of it is touched.
    std::vector<quint64> bigger;
    bigger.reserve(cells);
    platform::adviseHugePages(bigger.data(), cells * sizeof(quint64));
    bigger.assign(cells_.begin(), cells_.end());
    cells_.swap(bigger);
}

void GridCells::clearRows(int fromRow) {
    if (fromRow >= rows_) return;
    std::fill(cells_.begin() + static_cast<qptrdiff>(std::max(0, fromRow)) * columns_, cells_.end(), kEmpty);
    // Only a clear from row 0 leaves no text referenced; a partial clear keeps the arena that the
    // rows above still point to.
    if (fromRow <= 0) {
        arena_.clear();
        known_.clear();
    }
}

void GridCells::setNumber(int row, int column, double value) {
    // A NaN is stored as empty, so no stored number can carry the tag.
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
    at(row, column) = utf8.isEmpty() ? kEmpty : store(arena_, known_, column, utf8.data(), utf8.size());
}

quint64 GridCells::store(std::vector<Block>& arena, KnownTexts& known, int column, const char* utf8, qsizetype length) const {
    // Texts over 32 bytes are appended every time and never shared.
    if (length > kShortText) return kTag | append(arena, utf8, length);
    quint32 hash = 2166136261u;  // FNV-1a
    for (qsizetype i = 0; i < length; ++i) hash = (hash ^ static_cast<unsigned char>(utf8[i])) * 16777619u;
    // Per column, made at its first short text: a count of the texts it
    // knows, then a table of their bits (0: a free place), looked through
    // from the text's hash on.
    constexpr size_t kStride = kKnownPlaces + 1;
    if (known.empty()) known.resize(static_cast<size_t>(columns_));
    std::unique_ptr<quint64[]>& texts = known[static_cast<size_t>(column)];
    if (!texts) texts = std::make_unique<quint64[]>(kStride);
    quint64* count = texts.get();
    quint64* table = count + 1;
    // Linear probing: the start place folds the hash's high bits into the low ones, masked to
    // 0..1023, and each step moves one place on, wrapping round.
    for (size_t i = (hash ^ (hash >> 16)) & (kKnownPlaces - 1);; i = (i + 1) & (kKnownPlaces - 1)) {
        const quint64 bits = table[i];
        if (bits == 0) {
            // A column of many different texts (members' names) starts its table afresh when half of it is taken.
            if (*count >= kKnownPlaces / 2) {
                // After the reset, cells already written keep their bits and their texts, but
                // those texts are no longer found for sharing.
                std::fill(count, count + kStride, 0);
                i = (hash ^ (hash >> 16)) & (kKnownPlaces - 1);
            }
            ++*count;
            return table[i] = kTag | append(arena, utf8, length);
        }
        const char* p = textAt(arena, bits);
        // Two different texts with the same hash differ in length or bytes, so the probe moves on
        // past a collision.
        if (static_cast<qsizetype>(readVarint(p)) == length && std::memcmp(p, utf8, static_cast<size_t>(length)) == 0) return bits;
    }
}

quint64 GridCells::append(std::vector<Block>& arena, const char* utf8, qsizetype length) {
    // Blocks double from 4 KiB to a huge page: a small grid stays small.
    constexpr qsizetype kFirstBlock = 4096, kBlock = static_cast<qsizetype>(platform::kHugePageBytes);
    const qsizetype needed = length + 10;  // the varint takes at most 10 bytes
    if (arena.empty() || arena.back().used + needed > arena.back().capacity) {
        // On an empty arena the first block is 4096 bytes, and later blocks double up to a huge
        // page; a 5000-byte text on an empty arena gets a block of 5010 bytes.
        const qsizetype size = std::max(needed, arena.empty() ? kFirstBlock : std::min(kBlock, 2 * arena.back().capacity));
        Block block{platform::allocateBytes(static_cast<size_t>(size)), 0, size};
        if (!block.bytes) throw std::bad_alloc();
        arena.push_back(std::move(block));
    }
    Block& block = arena.back();
    const auto offset = static_cast<quint64>(block.used);
    char* out = block.bytes.get() + block.used;
    for (auto value = static_cast<quint64>(length); ; value >>= 7) {
        if (value < 0x80) {
            *out++ = static_cast<char>(value);
            break;
        }
        *out++ = static_cast<char>((value & 0x7F) | 0x80);
    }
    std::memcpy(out, utf8, static_cast<size_t>(length));
    block.used = out + length - block.bytes.get();
    // The +1 keeps block 0, offset 0 from being 0, which marks a free place in store()'s table.
    return ((static_cast<quint64>(arena.size() - 1) << 32) | offset) + 1;
}

const char* GridCells::textAt(const std::vector<Block>& arena, quint64 bits) {
    const quint64 place = (bits & ~kTag) - 1;
    return arena[static_cast<size_t>(place >> 32)].bytes.get() + (place & 0xFFFFFFFFULL);
}

const char* GridCells::textStart(quint64 bits) const { return textAt(arena_, bits); }

double GridCells::number(int row, int column) const {
    const quint64 bits = at(row, column);
    // A text or empty cell reads as 0.0.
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
    for (const Block& block : arena_) bytes += block.capacity;
    return bytes;
}

// Capacities are counted, not sizes, so the reserved room and the unused end of each block count
// too.
qint64 GridCells::bytes() const { return static_cast<qint64>(cells_.capacity() * sizeof(quint64)) + arenaBytes(); }

void GridCells::compactArena() {
    std::vector<Block> arena;
    KnownTexts known;
    // A cell's column is its index modulo columns_, so the texts are shared again per column in
    // the new arena.
    for (size_t i = 0; i < cells_.size(); ++i) {
        quint64& bits = cells_[i];
        if (!isTagged(bits) || bits == kEmpty) continue;
        const char* p = textStart(bits);
        const auto length = static_cast<qsizetype>(readVarint(p));
        bits = store(arena, known, static_cast<int>(i % static_cast<size_t>(columns_)), p, length);
    }
    // The swap waits until the walk ends, because textStart() reads the old arena_ throughout the
    // walk.
    arena_.swap(arena);
    known_.swap(known);
}
