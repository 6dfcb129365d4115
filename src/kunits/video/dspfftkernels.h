#pragma once

// Private to the FFT: the transform kernels as templates over the vector
// width, built once per instruction set by the files that include this.
// Nothing here may call an out-of-line library function: a copy compiled for
// a wider instruction set could be picked by the linker for every caller.

#include <cstdint>
#include <utility>

namespace kolvarin::dsp {

constexpr int FFTMaxLog2 = 13;

// Per size (index log2 N, from 8 points on), the combination pass's w^k for
// k = 0 .. N/4 - 1 in blocks of four: (c0, c0, c1, c1, c2, c2, c3, c3) then
// (-s0, s0, -s1, s1, -s2, s2, -s3, s3), so w * z = re-part * z +
// im-part * swap(z). Set once with the shared tables, read-only after.
extern const float* FFTPassTwiddles[FFTMaxLog2 + 1];
// Per size (index log2 N): the permutation of N/2 points, P, and the swap
// point. Frequencies k and k + N/2 (k < N/2) sit side by side at 2 P[k] in
// the transform's order, the even one first below the swap point, the odd
// one first from there on. Set once with the shared tables.
extern const std::uint16_t* FFTPairOrder[FFTMaxLog2 + 1];
extern int FFTPairSwap[FFTMaxLog2 + 1];
// Per radix R (0: four, 1: eight) and sub-length Len (index log2 Len, up to
// a quarter of the largest size), the twiddles of the row step's passes
// before the last (see RowPass): w_Len^(p k) for p = 0 .. Len/R - 1, k = 1
// .. R - 1, as (re, im) pairs in that order, so that a pass reads them one
// after the other. Null where Len <= R. Set once with the shared tables.
extern const float* FFTRowTwiddles[2][FFTMaxLog2 + 1];
// Per kernel set (0: four lanes, 1: eight) and size (index log2 N), the
// first step's twiddles of the natural-order transform (see ColumnStep);
// null where that step is not used. Set once with the shared tables.
extern const float* FFTColumnTwiddles[2][FFTMaxLog2 + 1];

using FFTKernel = void (*)(float*);
// The forward transform of Data into natural order, with Scratch (as large)
// to work in.
using FFTNaturalKernel = void (*)(float* data, float* scratch);
// Two entry points per size, forward then inverse: index 2 * (log2 N - 1) +
// inverse; and the forward one into natural order: index log2 N - 1.
struct FFTKernelTable {
    FFTKernel entry[2 * FFTMaxLog2];
    FFTNaturalKernel natural[FFTMaxLog2];
};

// The kernels built for AVX2 with FMA, or nullptr in a build without them.
const FFTKernelTable* FFTAvx2Kernels();

namespace {

template <int W>
struct Vec;
template <>
struct Vec<4> {
    using F = float __attribute__((vector_size(16)));
    using I = int32_t __attribute__((vector_size(16)));
    static constexpr I SignRe = {INT32_MIN, 0, INT32_MIN, 0};
};
template <>
struct Vec<8> {
    using F = float __attribute__((vector_size(32)));
    using I = int32_t __attribute__((vector_size(32)));
    static constexpr I SignRe = {INT32_MIN, 0, INT32_MIN, 0, INT32_MIN, 0, INT32_MIN, 0};
};

using V4 = Vec<4>::F;
using I4 = Vec<4>::I;

template <int W>
inline typename Vec<W>::F Load(const float* p)
{
    typename Vec<W>::F v;
    __builtin_memcpy(&v, p, sizeof v);
    return v;
}
template <typename V>
inline void Store(float* p, V v)
{
    __builtin_memcpy(p, &v, sizeof v);
}
template <typename V>
inline V Xor(V v, decltype(Vec<sizeof(V) / 4>::SignRe) mask)
{
    return reinterpret_cast<V>(reinterpret_cast<decltype(mask)>(v) ^ mask);
}
template <typename V>
inline V SwapReIm(V v)
{
    if constexpr (sizeof(V) == 16)
        return __builtin_shufflevector(v, v, 1, 0, 3, 2);
    else
        return __builtin_shufflevector(v, v, 1, 0, 3, 2, 5, 4, 7, 6);
}
// i * z for every value.
template <typename V>
inline V MulI(V z)
{
    return Xor(SwapReIm(z), Vec<sizeof(V) / 4>::SignRe);
}

// Sub-arrays start on multiples of two complex values, so the narrow vector
// always fits; the wide one serves from eight points per quarter.
template <int W, int N>
constexpr int PassWidth = (N / 2 >= W) ? W : 4;

// The combination pass of N points over its four quarters q0..q3, from A
// into Out (the same array, or another).
// Forward (decimation in frequency): the first half gets the even
// frequencies, the third quarter 4k + 1, the last quarter 4k - 1, each in
// its own order. Inverse: the mirror image, joining the sub-transforms.
template <int W, int N, bool Inverse>
inline void Combine(const float* a, float* out)
{
    constexpr int Q = N / 2; // floats per quarter
    constexpr int VW = PassWidth<W, N>;
    const float* w = FFTPassTwiddles[__builtin_ctz(N)];
    for (int k = 0; k < Q; k += VW) {
        const float* t = w + 16 * (k / 8) + (k % 8);
        const auto q0 = Load<VW>(a + k), q1 = Load<VW>(a + Q + k);
        const auto q2 = Load<VW>(a + 2 * Q + k), q3 = Load<VW>(a + 3 * Q + k);
        const auto wr = Load<VW>(t), wi = Load<VW>(t + 8);
        if constexpr (!Inverse) {
            const auto u = q0 - q2;
            const auto iv = MulI(q1 - q3);
            const auto p = u + iv, m = u - iv;
            Store(out + k, q0 + q2);
            Store(out + Q + k, q1 + q3);
            Store(out + 2 * Q + k, wr * p + wi * SwapReIm(p));
            Store(out + 3 * Q + k, wr * m - wi * SwapReIm(m));
        } else {
            const auto t2 = wr * q2 - wi * SwapReIm(q2);
            const auto t3 = wr * q3 + wi * SwapReIm(q3);
            const auto s = t2 + t3;
            const auto id = MulI(t2 - t3);
            Store(out + k, q0 + s);
            Store(out + 2 * Q + k, q0 - s);
            Store(out + Q + k, q1 - id);
            Store(out + 3 * Q + k, q1 + id);
        }
    }
}

// (a0, a1) -> (a0 + a1, a0 - a1)
inline V4 Butterfly2(V4 v)
{
    const V4 lo = __builtin_shufflevector(v, v, 0, 1, 0, 1);
    const V4 hi = __builtin_shufflevector(v, v, 2, 3, 2, 3);
    return lo + Xor(hi, I4{0, 0, INT32_MIN, INT32_MIN});
}

// Sizes up to InlineLimit are expanded into their callers: for them a call
// costs as much as the arithmetic.
constexpr int InlineLimit = 32;

// The forward transform (decimation in frequency) or the inverse (in time)
// of N points, each as one out-of-line function.
template <int W, int N, bool Inverse>
void Transform(float* a);

template <int W, int N, bool Inverse>
[[gnu::always_inline]] inline void TransformBody(float* a);

template <int W, int N, bool Inverse>
[[gnu::always_inline]] inline void TransformStep(float* a)
{
    if constexpr (N <= InlineLimit)
        TransformBody<W, N, Inverse>(a);
    else
        Transform<W, N, Inverse>(a);
}

template <int W, int N, bool Inverse>
[[gnu::always_inline]] inline void TransformBody(float* a)
{
    if constexpr (N == 2) {
        Store(a, Butterfly2(Load<4>(a)));
    } else if constexpr (N == 4 && !Inverse) {
        const V4 v0 = Load<4>(a), v1 = Load<4>(a + 4);
        const V4 s = v0 + v1; // (a0 + a2, a1 + a3)
        const V4 d = v0 - v1; // (u, v)
        Store(a, Butterfly2(s));
        // (u, u) + (i v, -i v)
        const V4 uu = __builtin_shufflevector(d, d, 0, 1, 0, 1);
        const V4 iv = Xor(__builtin_shufflevector(d, d, 3, 2, 3, 2), I4{INT32_MIN, 0, 0, INT32_MIN});
        Store(a + 4, uu + iv);
    } else if constexpr (N == 4) {
        const V4 ef = Butterfly2(Load<4>(a)); // (b0 + b1, b0 - b1)
        const V4 sd = Butterfly2(Load<4>(a + 4)); // (b2 + b3, b2 - b3)
        // (s, -i d)
        const V4 t = Xor(__builtin_shufflevector(sd, sd, 0, 1, 3, 2), I4{0, 0, 0, INT32_MIN});
        Store(a, ef + t);
        Store(a + 4, ef - t);
    } else if constexpr (!Inverse) {
        Combine<W, N, false>(a, a);
        TransformStep<W, N / 4, false>(a + N);
        TransformStep<W, N / 4, false>(a + 3 * N / 2);
        TransformStep<W, N / 2, false>(a);
    } else {
        TransformStep<W, N / 2, true>(a);
        TransformStep<W, N / 4, true>(a + N);
        TransformStep<W, N / 4, true>(a + 3 * N / 2);
        Combine<W, N, true>(a, a);
    }
}

template <int W, int N, bool Inverse>
void Transform(float* a)
{
    TransformBody<W, N, Inverse>(a);
}

// Moves the pairs From .. To - 1 (see FFTPairOrder) from the transform's
// order in Src to natural order in Dest, N2 = N/2: a few pairs per step, so
// whole vectors go out.
template <int W, bool OddFirst>
inline void ReorderPairs(const float* src, float* dest, const std::uint16_t* order, int n2, int from, int to)
{
    int k = from;
    for (; k + W / 2 <= to; k += W / 2) {
        typename Vec<W>::F first, second;
        if constexpr (W == 4) {
            const V4 a = Load<4>(src + 4 * order[k]), b = Load<4>(src + 4 * order[k + 1]);
            first = __builtin_shufflevector(a, b, 0, 1, 4, 5);
            second = __builtin_shufflevector(a, b, 2, 3, 6, 7);
        } else {
            const V4 a0 = Load<4>(src + 4 * order[k]), a1 = Load<4>(src + 4 * order[k + 1]);
            const V4 a2 = Load<4>(src + 4 * order[k + 2]), a3 = Load<4>(src + 4 * order[k + 3]);
            const auto x = __builtin_shufflevector(a0, a2, 0, 1, 2, 3, 4, 5, 6, 7);
            const auto y = __builtin_shufflevector(a1, a3, 0, 1, 2, 3, 4, 5, 6, 7);
            first = __builtin_shufflevector(x, y, 0, 1, 8, 9, 4, 5, 12, 13);
            second = __builtin_shufflevector(x, y, 2, 3, 10, 11, 6, 7, 14, 15);
        }
        Store(dest + 2 * k, OddFirst ? second : first);
        Store(dest + 2 * (k + n2), OddFirst ? first : second);
    }
    for (; k < to; ++k) {
        const float* pair = src + 4 * order[k];
        __builtin_memcpy(dest + 2 * k, pair + (OddFirst ? 2 : 0), 2 * sizeof(float));
        __builtin_memcpy(dest + 2 * (k + n2), pair + (OddFirst ? 0 : 2), 2 * sizeof(float));
    }
}

// The forward transform into natural order by the split-radix passes: the
// first pass reads Data and writes Scratch, the rest works there, and the
// reorder brings the result back, so the data is never copied.
template <int W, int N>
inline void SplitRadixNatural(float* data, float* scratch)
{
    if constexpr (N <= 4) {
        __builtin_memcpy(scratch, data, 2 * N * sizeof(float));
        TransformBody<W, N, false>(scratch);
    } else {
        Combine<W, N, false>(data, scratch);
        TransformStep<W, N / 4, false>(scratch + N);
        TransformStep<W, N / 4, false>(scratch + 3 * N / 2);
        TransformStep<W, N / 2, false>(scratch);
    }
    constexpr int log = __builtin_ctz(N);
    const int swap = FFTPairSwap[log];
    ReorderPairs<W, false>(scratch, data, FFTPairOrder[log], N / 2, 0, swap);
    ReorderPairs<W, true>(scratch, data, FFTPairOrder[log], N / 2, swap, N / 2);
}

// ---------------------------------------------------------------------------
// The forward transform into natural order in two steps, N = L x M with L
// lanes (one vector of floats holds L real or L imaginary parts):
//   X[k1 + L k2] = sum_n2 w_M^(n2 k2) (w_N^(n2 k1) sum_n1 x[M n1 + n2] w_L^(n1 k1)).
// The column step takes L-point transforms over n1 for L values of n2 at
// once (a lane each), multiplies by w_N^(n2 k1) and transposes, so that in
// Scratch element n2 holds the L values k1 in its lanes, real parts then
// imaginary parts. The row step is then L transforms of M points side by
// side, one a lane: radix-R passes in Stockham order, which sorts as it
// goes, so the last pass writes element k2 as X[L k2 .. L k2 + L - 1],
// interleaved again, straight into Data. No pass needs a shuffle but the
// column step's transpose and the ends' (de)interleaving.

template <int W>
inline typename Vec<W>::F Broadcast(float x)
{
    if constexpr (W == 4)
        return typename Vec<W>::F{x, x, x, x};
    else
        return typename Vec<W>::F{x, x, x, x, x, x, x, x};
}

// Vectors of L complex values are kept as two vectors, the real parts and
// the imaginary parts, in arrays indexed by constants only (the compiler
// keeps them in registers): Re[j] + i Im[j].

// Re + i Im *= (Wr + i Wi)
template <typename V>
[[gnu::always_inline]] inline void Rotate(V& re, V& im, V wr, V wi)
{
    const V r = re * wr - im * wi;
    im = re * wi + im * wr;
    re = r;
}

// In place, forward (positive exponent), R = 4 or 8 points, natural order
// in and out.
template <int R, typename V>
[[gnu::always_inline]] inline void SmallDFT(V* re, V* im)
{
    if constexpr (R == 4) {
        // a = x0 + x2, b = x0 - x2, c = x1 + x3, d = i (x1 - x3)
        const V ar = re[0] + re[2], ai = im[0] + im[2], br = re[0] - re[2], bi = im[0] - im[2];
        const V cr = re[1] + re[3], ci = im[1] + im[3], dr = im[3] - im[1], di = re[1] - re[3];
        re[0] = ar + cr;
        im[0] = ai + ci;
        re[1] = br + dr;
        im[1] = bi + di;
        re[2] = ar - cr;
        im[2] = ai - ci;
        re[3] = br - dr;
        im[3] = bi - di;
    } else {
        V er[4] = {re[0], re[2], re[4], re[6]}, ei[4] = {im[0], im[2], im[4], im[6]};
        V orr[4] = {re[1], re[3], re[5], re[7]}, oi[4] = {im[1], im[3], im[5], im[7]};
        SmallDFT<4>(er, ei);
        SmallDFT<4>(orr, oi);
        // w = e^(i pi/4): w z = h (re - im, re + im), w^2 z = i z,
        // w^3 z = h (-re - im, re - im)
        const float h = 0.70710678f;
        const V t1r = (orr[1] - oi[1]) * h, t1i = (orr[1] + oi[1]) * h;
        const V t2r = -oi[2], t2i = orr[2];
        const V t3r = -(orr[3] + oi[3]) * h, t3i = (orr[3] - oi[3]) * h;
        re[0] = er[0] + orr[0];
        im[0] = ei[0] + oi[0];
        re[4] = er[0] - orr[0];
        im[4] = ei[0] - oi[0];
        re[1] = er[1] + t1r;
        im[1] = ei[1] + t1i;
        re[5] = er[1] - t1r;
        im[5] = ei[1] - t1i;
        re[2] = er[2] + t2r;
        im[2] = ei[2] + t2i;
        re[6] = er[2] - t2r;
        im[6] = ei[2] - t2i;
        re[3] = er[3] + t3r;
        im[3] = ei[3] + t3i;
        re[7] = er[3] - t3r;
        im[7] = ei[3] - t3i;
    }
}

// The lane each of L neighbouring values lands in when L of them are split
// into real and imaginary parts: in order with four lanes; with eight the
// in-lane shuffle interleaves the two halves.
template <int W>
constexpr int SplitLane(int j)
{
    if constexpr (W == 4)
        return j;
    else
        return (j & 1) | ((j & 2) << 1) | ((j & 4) >> 1);
}

// L interleaved complex values (2 L floats) into their split form; value j
// goes to lane SplitLane(j).
template <int W>
[[gnu::always_inline]] inline void LoadSplit(const float* p, typename Vec<W>::F& re, typename Vec<W>::F& im)
{
    const auto a = Load<W>(p), b = Load<W>(p + W);
    if constexpr (W == 4) {
        re = __builtin_shufflevector(a, b, 0, 2, 4, 6);
        im = __builtin_shufflevector(a, b, 1, 3, 5, 7);
    } else {
        re = __builtin_shufflevector(a, b, 0, 2, 8, 10, 4, 6, 12, 14);
        im = __builtin_shufflevector(a, b, 1, 3, 9, 11, 5, 7, 13, 15);
    }
}

// The split values, lane j as value j, interleaved (2 L floats).
template <typename V>
[[gnu::always_inline]] inline void StoreInterleaved(float* p, V re, V im)
{
    if constexpr (sizeof(V) == 16) {
        Store(p, __builtin_shufflevector(re, im, 0, 4, 1, 5));
        Store(p + 4, __builtin_shufflevector(re, im, 2, 6, 3, 7));
    } else {
        const V lo = __builtin_shufflevector(re, im, 0, 8, 1, 9, 4, 12, 5, 13);
        const V hi = __builtin_shufflevector(re, im, 2, 10, 3, 11, 6, 14, 7, 15);
        Store(p, __builtin_shufflevector(lo, hi, 0, 1, 2, 3, 8, 9, 10, 11));
        Store(p + 8, __builtin_shufflevector(lo, hi, 4, 5, 6, 7, 12, 13, 14, 15));
    }
}

// Rows to columns of a W x W block of floats.
template <typename V>
[[gnu::always_inline]] inline void Transpose(V* r)
{
    if constexpr (sizeof(V) == 16) {
        const V t0 = __builtin_shufflevector(r[0], r[1], 0, 4, 1, 5),
                t1 = __builtin_shufflevector(r[0], r[1], 2, 6, 3, 7);
        const V t2 = __builtin_shufflevector(r[2], r[3], 0, 4, 1, 5),
                t3 = __builtin_shufflevector(r[2], r[3], 2, 6, 3, 7);
        r[0] = __builtin_shufflevector(t0, t2, 0, 1, 4, 5);
        r[1] = __builtin_shufflevector(t0, t2, 2, 3, 6, 7);
        r[2] = __builtin_shufflevector(t1, t3, 0, 1, 4, 5);
        r[3] = __builtin_shufflevector(t1, t3, 2, 3, 6, 7);
    } else {
        V t[8], u[8];
#pragma GCC unroll 8
        for (int i = 0; i < 8; i += 2) {
            t[i] = __builtin_shufflevector(r[i], r[i + 1], 0, 8, 1, 9, 4, 12, 5, 13);
            t[i + 1] = __builtin_shufflevector(r[i], r[i + 1], 2, 10, 3, 11, 6, 14, 7, 15);
        }
#pragma GCC unroll 8
        for (int i = 0; i < 8; i += 4)
#pragma GCC unroll 8
            for (int j = 0; j < 2; ++j) {
                u[i + 2 * j] = __builtin_shufflevector(t[i + j], t[i + j + 2], 0, 1, 8, 9, 4, 5, 12, 13);
                u[i + 2 * j + 1] = __builtin_shufflevector(t[i + j], t[i + j + 2], 2, 3, 10, 11, 6, 7, 14, 15);
            }
#pragma GCC unroll 8
        for (int i = 0; i < 4; ++i) {
            r[i] = __builtin_shufflevector(u[i], u[i + 4], 0, 1, 2, 3, 8, 9, 10, 11);
            r[i + 4] = __builtin_shufflevector(u[i], u[i + 4], 4, 5, 6, 7, 12, 13, 14, 15);
        }
    }
}

// The column step (see above): Data's N interleaved values into M split
// elements of L values in Scratch. The twiddles come per block of L values
// of n2 and per k1 = 1 .. L - 1: L real parts, then L imaginary parts, in
// SplitLane order.
template <int W, int N>
inline void ColumnStep(const float* data, float* scratch)
{
    using V = typename Vec<W>::F;
    constexpr int L = W, M = N / L;
    const float* w = FFTColumnTwiddles[W == 8][__builtin_ctz(N)];
    for (int b = 0; b < M; b += L, w += 2 * L * (L - 1)) {
        V re[L], im[L];
#pragma GCC unroll 8
        for (int n1 = 0; n1 < L; ++n1)
            LoadSplit<W>(data + 2 * (M * n1 + b), re[n1], im[n1]);
        SmallDFT<L>(re, im);
#pragma GCC unroll 8
        for (int k1 = 1; k1 < L; ++k1)
            Rotate(re[k1], im[k1], Load<W>(w + 2 * L * (k1 - 1)), Load<W>(w + 2 * L * (k1 - 1) + L));
        Transpose(re);
        Transpose(im);
#pragma GCC unroll 8
        for (int j = 0; j < L; ++j) {
            float* element = scratch + 2 * L * (b + SplitLane<W>(j));
            Store(element, re[j]);
            Store(element + L, im[j]);
        }
    }
}

// One radix-R pass of the row step over elements of 2 W floats: sub-length
// Len, stride S. The last pass (Len = R) writes the interleaved result and
// may work in place.
template <int W, int R, bool Last>
inline void RowPass(const float* x, float* y, int len, int s)
{
    using V = typename Vec<W>::F;
    constexpr int E = 2 * W; // floats per element
    const int m = len / R;
    // Read in order through one pointer: w_Len^(p k) indexed by p * k per k
    // led gcc 12 at -O3 to address one twiddle from another's pointer minus
    // a multiple of the table's address, which its later passes took for a
    // null dereference, dropping whole passes as if they had no effect.
    const float* w = Last ? nullptr : FFTRowTwiddles[R == 8][__builtin_ctz(len)];
    for (int p = 0; p < m; ++p) {
        V wr[R], wi[R];
        if constexpr (!Last) {
#pragma GCC unroll 8
            for (int k = 1; k < R; ++k) {
                wr[k] = Broadcast<W>(w[2 * (k - 1)]);
                wi[k] = Broadcast<W>(w[2 * (k - 1) + 1]);
            }
            w += 2 * (R - 1);
        }
        // Element q + s (p + m j) in, q + s (R p + k) out.
        const float* in = x + E * s * p;
        float* out = y + E * s * R * p;
        for (int q = 0; q < s; ++q, in += E, out += E) {
            V re[R], im[R];
#pragma GCC unroll 8
            for (int j = 0; j < R; ++j) {
                re[j] = Load<W>(in + E * s * m * j);
                im[j] = Load<W>(in + E * s * m * j + W);
            }
            SmallDFT<R>(re, im);
#pragma GCC unroll 8
            for (int k = 0; k < R; ++k) {
                if constexpr (Last) {
                    StoreInterleaved(out + E * s * k, re[k], im[k]);
                } else {
                    if (k > 0)
                        Rotate(re[k], im[k], wr[k], wi[k]);
                    Store(out + E * s * k, re[k]);
                    Store(out + E * s * k + W, im[k]);
                }
            }
        }
    }
}

// The radices of the row step for M = 8 or more points: fours, first an
// eight where M is an odd power of two.
template <int M>
constexpr int RowRadix(int pass)
{
    return __builtin_ctz(M) % 2 == 1 && pass == 0 ? 8 : 4;
}
template <int M>
constexpr int RowPassCount()
{
    constexpr int log = __builtin_ctz(M);
    return log % 2 == 1 ? 1 + (log - 3) / 2 : log / 2;
}

template <int W, int M, int Pass>
[[gnu::always_inline]] inline void RowPasses(float* data, float* scratch, int len, int s)
{
    constexpr int R = RowRadix<M>(Pass);
    constexpr bool last = Pass + 1 == RowPassCount<M>();
    // Pass 0 reads Scratch; they alternate, and the last writes Data.
    float* from = Pass % 2 == 0 ? scratch : data;
    float* to = last ? data : (Pass % 2 == 0 ? data : scratch);
    RowPass<W, R, last>(from, to, len, s);
    if constexpr (!last)
        RowPasses<W, M, Pass + 1>(data, scratch, len / R, s * R);
}

// Sizes the two steps serve: M at least 8 (the column step needs M a
// multiple of L); below, the split-radix passes are as quick.
template <int W, int N>
constexpr bool TwoStepSizes = N >= 8 * W;

template <int W, int N>
void ForwardNatural(float* data, float* scratch)
{
    if constexpr (TwoStepSizes<W, N>) {
        ColumnStep<W, N>(data, scratch);
        RowPasses<W, N / W, 0>(data, scratch, N / W, 1);
    } else {
        SplitRadixNatural<W, N>(data, scratch);
    }
}

template <int W, int... Logs, int... Sizes>
constexpr FFTKernelTable MakeFFTKernels(std::integer_sequence<int, Logs...>, std::integer_sequence<int, Sizes...>)
{
    return FFTKernelTable{{&Transform<W, (2 << (Logs / 2)), Logs % 2 == 1>...}, {&ForwardNatural<W, (2 << Sizes)>...}};
}

// The 39 entry points built with vectors of W floats.
template <int W>
constexpr FFTKernelTable MakeFFTKernels()
{
    return MakeFFTKernels<W>(std::make_integer_sequence<int, 2 * FFTMaxLog2>{},
                             std::make_integer_sequence<int, FFTMaxLog2>{});
}

} // namespace

} // namespace kolvarin::dsp
