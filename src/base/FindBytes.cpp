/*
 * Finds byte strings fast with SSE2 where it is available. Sixteen candidate places at a time are
 * filtered by comparing their bytes with the needle's first and last byte, the survivors are
 * compared in full with memcmp, and the last partial block goes to the system's memmem.
 * lastPlaces() runs the same filter for two needles in one pass, keeping the last full match of
 * each and OR-ing in every tab byte it reads. It then finishes the bytes from where that pass
 * stopped with repeated findBytes() calls and a tab search. Needles shorter than two bytes, or
 * builds without SSE2, use memmem or the plain searches for everything.
 */
#include "base/FindBytes.h"

#include <algorithm>
#include <cstring>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace wf {

namespace {

// Returns an index into `bytes`, not into the searched tail, by subtracting the start of `bytes`
// from memmem's pointer; callers have already made sure that `from` plus the needle's size lies
// within `bytes`.
qsizetype findBySystem(QByteArrayView bytes, QByteArrayView needle, qsizetype from)
{
    const void *found =
        memmem(bytes.data() + from, std::size_t(bytes.size() - from), needle.data(), std::size_t(needle.size()));
    return found ? static_cast<const char *>(found) - bytes.data() : -1;
}

} // namespace

qsizetype findBytes(QByteArrayView bytes, QByteArrayView needle, qsizetype from)
{
    const qsizetype length = needle.size();
    // Rejects a negative start and any needle that cannot fit from `from` on, which includes a
    // needle longer than `bytes`: with 10 bytes and a 4-byte needle the last start accepted is 6.
    if (from < 0 || from + length > bytes.size())
        return -1;
    // An empty needle stands at `from` itself, also when `from` equals the size.
    if (length == 0)
        return from;
#ifdef __SSE2__
    // A one-byte needle has the same first and last byte, so the filter gains nothing and memmem
    // takes it.
    if (length >= 2) {
        const char *data = bytes.data();
        const __m128i first = _mm_set1_epi8(needle.front());
        const __m128i last = _mm_set1_epi8(needle.back());
        // Places before `end` can hold the whole needle; each round looks
        // at the 16 from `at` on, whose last bytes stand 16 further.
        const qsizetype end = bytes.size() - length + 1;
        qsizetype at = from;
        // With 100 bytes and a 4-byte needle, `end` is 97: rounds run at 0, 16, …, 80 and stop at
        // 96, whose single place is left to memmem; the second load of the round at 80 ends at
        // byte 98, inside the bytes.
        for (; at + 16 <= end; at += 16) {
            const __m128i firsts = _mm_loadu_si128(reinterpret_cast<const __m128i *>(data + at));
            const __m128i lasts = _mm_loadu_si128(reinterpret_cast<const __m128i *>(data + at + length - 1));
            auto candidates =
                unsigned(_mm_movemask_epi8(_mm_and_si128(_mm_cmpeq_epi8(firsts, first), _mm_cmpeq_epi8(lasts, last))));
            while (candidates != 0) {
                const int offset = __builtin_ctz(candidates);
                // Only the middle length-2 bytes are compared, since both ends are known to be
                // equal; for a two-byte needle this compares nothing.
                if (std::memcmp(data + at + offset + 1, needle.data() + 1, std::size_t(length - 2)) == 0)
                    return at + offset;
                // Clears the lowest set bit, so places are tried left to right and the first match
                // returned is the leftmost.
                candidates &= candidates - 1;
            }
        }
        // Fewer than 16 places remain from `at`; memmem finds any match among them.
        return findBySystem(bytes, needle, at);
    }
#endif
    return findBySystem(bytes, needle, from);
}

namespace {

// The last place of `needle` in `bytes`, from `from` on, found with findBytes().
qsizetype lastBySearch(QByteArrayView bytes, QByteArrayView needle, qsizetype from)
{
    qsizetype last = -1;
    // An empty needle counts as nowhere here, though findBytes() would report it at every place.
    if (needle.isEmpty())
        return last;
    // Each search starts one past the previous match, so overlapping matches count: "aa" in "aaa"
    // ends at 1.
    for (qsizetype at = findBytes(bytes, needle, from); at >= 0; at = findBytes(bytes, needle, at + 1))
        last = at;
    return last;
}

} // namespace

LastPlaces lastPlaces(QByteArrayView bytes, QByteArrayView first, QByteArrayView second)
{
    LastPlaces places;
    // Without the vector pass `at` stays 0, and the searches below cover all the bytes.
    qsizetype at = 0;
#ifdef __SSE2__
    // The first-and-last filter needs two bytes or more in each needle; otherwise everything is
    // left to the searches below.
    if (first.size() >= 2 && second.size() >= 2) {
        const char *data = bytes.data();
        const __m128i firstStart = _mm_set1_epi8(first.front());
        const __m128i firstEnd = _mm_set1_epi8(first.back());
        const __m128i secondStart = _mm_set1_epi8(second.front());
        const __m128i secondEnd = _mm_set1_epi8(second.back());
        const __m128i tab = _mm_set1_epi8('\t');
        __m128i tabs = _mm_setzero_si128();
        // As in findBytes(), for both needles at once: places before `end`
        // can hold either whole, and a tab anywhere before it is noted.
        const qsizetype end = bytes.size() - std::max(first.size(), second.size()) + 1;
        const auto matches = [&](qsizetype place, QByteArrayView needle) {
            return std::memcmp(data + place + 1, needle.data() + 1, std::size_t(needle.size() - 2)) == 0;
        };
        while (at + 16 <= end) {
            // Runs on, with nothing called, until a place may hold a needle.
            unsigned firstCandidates = 0;
            unsigned secondCandidates = 0;
            for (; at + 16 <= end; at += 16) {
                const __m128i starts = _mm_loadu_si128(reinterpret_cast<const __m128i *>(data + at));
                const __m128i firstEnds =
                    _mm_loadu_si128(reinterpret_cast<const __m128i *>(data + at + first.size() - 1));
                const __m128i secondEnds =
                    _mm_loadu_si128(reinterpret_cast<const __m128i *>(data + at + second.size() - 1));
                tabs = _mm_or_si128(tabs, _mm_cmpeq_epi8(starts, tab));
                firstCandidates = unsigned(_mm_movemask_epi8(
                    _mm_and_si128(_mm_cmpeq_epi8(starts, firstStart), _mm_cmpeq_epi8(firstEnds, firstEnd))));
                secondCandidates = unsigned(_mm_movemask_epi8(
                    _mm_and_si128(_mm_cmpeq_epi8(starts, secondStart), _mm_cmpeq_epi8(secondEnds, secondEnd))));
                // Stops at the first block with a candidate for either needle, with `at` still
                // pointing at that block, so the bit offsets below are relative to it.
                if ((firstCandidates | secondCandidates) != 0)
                    break;
            }
            // The inner loop ran out of whole blocks without finding any candidate.
            if ((firstCandidates | secondCandidates) == 0)
                break;
            // Bits are taken left to right and each match overwrites the one before, so within a
            // block and across ascending blocks `places.first` ends at the last match.
            for (; firstCandidates != 0; firstCandidates &= firstCandidates - 1) {
                const qsizetype place = at + __builtin_ctz(firstCandidates);
                if (matches(place, first))
                    places.first = place;
            }
            for (; secondCandidates != 0; secondCandidates &= secondCandidates - 1) {
                const qsizetype place = at + __builtin_ctz(secondCandidates);
                if (matches(place, second))
                    places.second = place;
            }
            // Moves past the block just checked, whose tab bytes are already in `tabs`.
            at += 16;
        }
        // `tabs` covers only the bytes of the blocks read, all of them before `at`.
        places.tab = _mm_movemask_epi8(tabs) != 0;
    }
#endif
    // The rest (or all) of the bytes, needle by needle.
    if (const qsizetype last = lastBySearch(bytes, first, at); last >= 0)
        places.first = last;
    if (const qsizetype last = lastBySearch(bytes, second, at); last >= 0)
        places.second = last;
    // Covers the bytes that `tabs` did not, from `at` on; `at` never passes the end, because the
    // vector loop keeps at+16 within `end`.
    places.tab = places.tab || bytes.sliced(at).contains('\t');
    return places;
}

} // namespace wf
