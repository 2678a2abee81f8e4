// The collision grid: a hash of cells to the objects whose hull covers them. An object
// takes at most three cells an axis; the rest (and whatever cannot be put in a cell)
// sits in a short list that every gather hands out. The grid only narrows the scan: the
// exact test still decides, so a gather may hand out more than can touch, never less.
#include "core/collision_grid.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

constexpr int cells_per_axis_max = 3;
constexpr int cells_per_object = cells_per_axis_max * cells_per_axis_max * cells_per_axis_max;
constexpr int bucket_count_max = 1 << 15;
constexpr int bucket_count_min = 64;
// A gather over more cells than this walks the object list instead.
constexpr int64_t gather_cells_max = 216;
// Cell numbers stay well inside 32 bits; a hull beyond them is kept apart.
constexpr double cell_number_limit = 1 << 30;

enum placement : uint8_t {
    placed_none,    // never touches anything
    placed_cells,   // in the cells of cell_low..cell_high
    placed_always,  // handed out to every gather
};

struct grid_entry {
    int32_t next;
    int32_t prev;  // -1: first of its bucket
    int32_t bucket;
};

placement placements[object_slot_count];
collision_hull hulls[object_slot_count];
collision_hull_kind kinds[object_slot_count];
int32_t cell_low[object_slot_count][3];
int32_t cell_high[object_slot_count][3];

// Members ascending; they never change between builds, only their places do.
int16_t members[object_slot_count];
uint8_t member[object_slot_count];
int member_count = 0;
bool cells_ready = false;

int16_t always_list[object_slot_count];
int16_t always_index[object_slot_count];
int always_count = 0;

// An object's entries are its own block of the pool: slot x cells_per_object + n.
grid_entry entries[object_slot_count * cells_per_object];
int32_t bucket_heads[bucket_count_max];
uint32_t bucket_mask = bucket_count_min - 1;
double cells_per_unit = 1.0;

// Gathers mark the objects they have seen, so an object in several cells comes once.
uint32_t seen_mark[object_slot_count];
uint32_t seen_current = 0;

uint32_t bucket_of(int32_t x, int32_t y, int32_t z) {
    const uint32_t h = (uint32_t(x) * 73856093u) ^ (uint32_t(y) * 19349663u) ^ (uint32_t(z) * 83492791u);
    return h & bucket_mask;
}

// Cell numbers of a finite hull; false when they would leave the range the hash takes.
bool cells_of(const collision_hull& hull, int32_t* low, int32_t* high) {
    for (int k = 0; k < 3; ++k) {
        const double lo = std::floor(double(hull.min[k]) * cells_per_unit);
        const double hi = std::floor(double(hull.max[k]) * cells_per_unit);
        if (!(lo >= -cell_number_limit && hi <= cell_number_limit)) return false;
        low[k] = int32_t(lo);
        high[k] = int32_t(hi);
    }
    return true;
}

void always_add(int slot) {
    always_index[slot] = int16_t(always_count);
    always_list[always_count++] = int16_t(slot);
}

void always_remove(int slot) {
    const int at = always_index[slot];
    const int16_t last = always_list[--always_count];
    always_list[at] = last;
    always_index[last] = int16_t(at);
}

void cells_link(int slot) {
    int n = 0;
    for (int32_t x = cell_low[slot][0]; x <= cell_high[slot][0]; ++x)
        for (int32_t y = cell_low[slot][1]; y <= cell_high[slot][1]; ++y)
            for (int32_t z = cell_low[slot][2]; z <= cell_high[slot][2]; ++z) {
                const int32_t e = slot * cells_per_object + n++;
                const uint32_t b = bucket_of(x, y, z);
                entries[e] = {bucket_heads[b], -1, int32_t(b)};
                if (bucket_heads[b] >= 0) entries[bucket_heads[b]].prev = e;
                bucket_heads[b] = e;
            }
}

void cells_unlink(int slot) {
    int n = 1;
    for (int k = 0; k < 3; ++k) n *= cell_high[slot][k] - cell_low[slot][k] + 1;
    for (int c = 0; c < n; ++c) {
        const grid_entry& e = entries[slot * cells_per_object + c];
        if (e.prev >= 0) {
            entries[e.prev].next = e.next;
        } else {
            bucket_heads[e.bucket] = e.next;
        }
        if (e.next >= 0) entries[e.next].prev = e.prev;
    }
}

// Where a member with the hull in hulls[slot] goes; low and high are its cells.
placement placement_of(int slot, int32_t* low, int32_t* high) {
    // The slab's box is rewritten by every push-out and the probe's by every march:
    // neither can be kept in a cell, nor be taken as empty.
    if (slot == pushout_slab || slot == probe_object) return placed_always;
    if (kinds[slot] == hull_none) return placed_none;
    if (kinds[slot] == hull_wild) return placed_always;
    if (!cells_of(hulls[slot], low, high)) return placed_always;
    for (int k = 0; k < 3; ++k)
        if (int64_t(high[k]) - low[k] >= cells_per_axis_max) return placed_always;
    return placed_cells;
}

void place(int slot) {
    int32_t low[3], high[3];
    placements[slot] = placement_of(slot, low, high);
    if (placements[slot] == placed_always) always_add(slot);
    if (placements[slot] != placed_cells) return;
    for (int k = 0; k < 3; ++k) {
        cell_low[slot][k] = low[k];
        cell_high[slot][k] = high[k];
    }
    cells_link(slot);
}

void unplace(int slot) {
    if (placements[slot] == placed_always) always_remove(slot);
    if (placements[slot] == placed_cells) cells_unlink(slot);
    placements[slot] = placed_none;
}

uint32_t seen_next() {
    if (++seen_current == 0) {
        std::memset(seen_mark, 0, sizeof(seen_mark));
        seen_current = 1;
    }
    return seen_current;
}

// Members other than skip whose place lets them touch the hull, in slot order.
int gather_by_list(collision_hull_kind kind, const collision_hull& hull, int skip, int16_t* out) {
    int n = 0;
    for (int m = 0; m < member_count; ++m) {
        const int k = members[m];
        if (k == skip) continue;
        const bool may_touch = placements[k] == placed_always ||
                               (placements[k] == placed_cells &&
                                (kind == hull_wild || collision_hulls_meet(hull, hulls[k])));
        if (may_touch) out[n++] = int16_t(k);
    }
    return n;
}

// The cells are filled at the first gather after a build: a probe that passes every
// target by never needs them.
void cells_make() {
    uint32_t buckets = bucket_count_min;
    while (buckets < bucket_count_max && buckets < 4u * uint32_t(member_count)) buckets *= 2;
    bucket_mask = buckets - 1;
    std::fill(bucket_heads, bucket_heads + buckets, -1);
    always_count = 0;
    for (int m = 0; m < member_count; ++m) place(members[m]);
    cells_ready = true;
}

}  // namespace

void collision_grid_build(int skip) {
    std::memset(member, 0, sizeof(member));
    member_count = 0;
    double size_sum = 0;
    int sized = 0;
    static_assert(object_slot_count % 8 == 0, "the flags are read eight at a time");
    for (int word = 0; word < object_slot_count; word += 8) {
        uint64_t eight;
        std::memcpy(&eight, &solid_flag[word], sizeof(eight));
        if (eight == 0) continue;  // most slots hold nothing solid
        for (int k = word; k < word + 8; ++k) {
            if (k == skip || !solid_flag[k] || object_header[k].loaded != 1) continue;
            members[member_count++] = int16_t(k);
            member[k] = 1;
            kinds[k] = collision_hull_of(k, &hulls[k]);
            if (kinds[k] != hull_box) continue;
            const collision_hull& h = hulls[k];
            const double size = std::max({double(h.max[0]) - h.min[0], double(h.max[1]) - h.min[1],
                                          double(h.max[2]) - h.min[2]});
            size_sum += size;
            ++sized;
        }
    }
    const double cell = sized > 0 ? 2.0 * size_sum / sized : 0.0;
    cells_per_unit = cell > 0 && std::isfinite(cell) && std::isfinite(1.0 / cell) ? 1.0 / cell : 1.0;
    cells_ready = false;
}

void collision_grid_update(int object) {
    if (object < 0 || object >= object_slot_count || !member[object]) return;
    kinds[object] = collision_hull_of(object, &hulls[object]);
    if (!cells_ready) return;
    int32_t low[3], high[3];
    const placement now = placement_of(object, low, high);
    if (now == placements[object]) {
        if (now != placed_cells) return;
        bool same = true;
        for (int k = 0; k < 3; ++k) same = same && low[k] == cell_low[object][k] && high[k] == cell_high[object][k];
        if (same) return;  // the hull moved within its cells
    }
    unplace(object);
    place(object);
}

int collision_grid_gather(collision_hull_kind kind, const collision_hull& hull, int skip, int16_t* out) {
    if (kind == hull_none) return 0;
    if (!cells_ready) cells_make();
    int32_t low[3], high[3];
    if (kind == hull_wild || !cells_of(hull, low, high))
        return gather_by_list(kind, hull, skip, out);
    int64_t cells = 1;
    for (int k = 0; k < 3; ++k) cells *= int64_t(high[k]) - low[k] + 1;
    if (cells > gather_cells_max) return gather_by_list(kind, hull, skip, out);

    const uint32_t mark = seen_next();
    int n = 0;
    for (int32_t x = low[0]; x <= high[0]; ++x)
        for (int32_t y = low[1]; y <= high[1]; ++y)
            for (int32_t z = low[2]; z <= high[2]; ++z)
                for (int32_t e = bucket_heads[bucket_of(x, y, z)]; e >= 0; e = entries[e].next) {
                    const int k = e / cells_per_object;
                    if (seen_mark[k] == mark) continue;
                    seen_mark[k] = mark;
                    if (k != skip && collision_hulls_meet(hull, hulls[k])) out[n++] = int16_t(k);
                }
    for (int a = 0; a < always_count; ++a)
        if (always_list[a] != skip) out[n++] = always_list[a];
    std::sort(out, out + n);
    return n;
}

int collision_grid_below(int slot, int skip) {
    int m = int(std::lower_bound(members, members + member_count, slot) - members) - 1;
    if (m >= 0 && members[m] == skip) --m;
    return m >= 0 ? members[m] : -1;
}

// Worked out from the members' hulls when asked: a probe asks once per query, while
// the physics moves members every frame and never asks.
bool collision_grid_extent(collision_hull* extent) {
    bool any = false;
    for (int m = 0; m < member_count; ++m) {
        const int k = members[m];
        if (kinds[k] == hull_none) continue;
        const collision_hull& h = hulls[k];
        // An axis without a number to it leaves the object out: it never touches anything.
        if (!(h.min[0] <= h.max[0] && h.min[1] <= h.max[1] && h.min[2] <= h.max[2])) continue;
        for (int a = 0; a < 3; ++a) {
            if (!any || h.min[a] < extent->min[a]) extent->min[a] = h.min[a];
            if (!any || h.max[a] > extent->max[a]) extent->max[a] = h.max[a];
        }
        any = true;
    }
    return any;
}
