// SPDX-License-Identifier: MIT
#include "ToneFit.h"

#include <array>
#include <cmath>
#include <numbers>
#include <utility>
#include <vector>

namespace {

// The frequency from the first to the last upward zero crossing, each placed between its two
// samples: close enough for the fit to start within its main lobe.
double crossingFrequency(std::span<const double> x, double mean, double sampleRate) {
    double first = -1;
    double last = -1;
    long crossings = 0;
    for (size_t n = 1; n < x.size(); ++n) {
        const double before = x[n - 1] - mean;
        const double after = x[n] - mean;
        if (before < 0 && after >= 0) {
            const double at = double(n - 1) + before / (before - after);
            if (first < 0)
                first = at;
            last = at;
            ++crossings;
        }
    }
    return crossings < 2 ? 0.0 : (crossings - 1) * sampleRate / (last - first);
}

// Solves the k x k system m y = v in place by Gaussian elimination with partial pivoting.
template <size_t k>
std::array<double, k> solve(std::array<std::array<double, k>, k> m, std::array<double, k> v) {
    for (size_t col = 0; col < k; ++col) {
        size_t pivot = col;
        for (size_t row = col + 1; row < k; ++row)
            if (std::fabs(m[row][col]) > std::fabs(m[pivot][col]))
                pivot = row;
        std::swap(m[col], m[pivot]);
        std::swap(v[col], v[pivot]);
        for (size_t row = col + 1; row < k; ++row) {
            const double factor = m[row][col] / m[col][col];
            for (size_t c = col; c < k; ++c)
                m[row][c] -= factor * m[col][c];
            v[row] -= factor * v[col];
        }
    }
    std::array<double, k> y{};
    for (size_t col = k; col-- > 0;) {
        double sum = v[col];
        for (size_t c = col + 1; c < k; ++c)
            sum -= m[col][c] * y[c];
        y[col] = sum / m[col][col];
    }
    return y;
}

// The least-squares fit over the columns that basis(n, columns) gives for sample n.
template <size_t k, typename Basis>
std::array<double, k> leastSquares(std::span<const double> x, Basis basis) {
    std::array<std::array<double, k>, k> m{};
    std::array<double, k> v{};
    std::array<double, k> column{};
    for (size_t n = 0; n < x.size(); ++n) {
        basis(n, column);
        for (size_t i = 0; i < k; ++i) {
            for (size_t j = i; j < k; ++j)
                m[i][j] += column[i] * column[j];
            v[i] += column[i] * x[n];
        }
    }
    for (size_t i = 0; i < k; ++i)
        for (size_t j = 0; j < i; ++j)
            m[i][j] = m[j][i];
    return solve(m, v);
}

} // namespace

ToneFit fitTone(std::span<const int16_t> samples, double sampleRate) {
    const std::vector<double> x(samples.begin(), samples.end());
    return fitTone(std::span<const double>(x), sampleRate);
}

ToneFit fitTone(std::span<const double> x, double sampleRate) {
    ToneFit fit;
    if (x.size() < 4)
        return fit;
    double mean = 0;
    for (const double s : x)
        mean += s;
    mean /= double(x.size());
    // Time from the middle of the recording, in recordings: the frequency step's column then has
    // the size of the others, and the system stays well conditioned.
    const double middle = double(x.size() - 1) / 2;
    const double length = double(x.size());
    double w = 2 * std::numbers::pi * crossingFrequency(x, mean, sampleRate) / sampleRate;
    std::array<double, 3> abc{};
    for (int step = 0; step < 30; ++step) {
        abc = leastSquares<3>(x, [&](size_t n, std::array<double, 3>& c) {
            const double t = double(n) - middle;
            c = {std::cos(w * t), std::sin(w * t), 1.0};
        });
        const double a = abc[0];
        const double b = abc[1];
        const std::array<double, 4> d =
            leastSquares<4>(x, [&](size_t n, std::array<double, 4>& col) {
                const double t = double(n) - middle;
                const double cw = std::cos(w * t);
                const double sw = std::sin(w * t);
                col = {cw, sw, 1.0, (t / length) * (b * cw - a * sw)};
            });
        const double dw = d[3] / length;
        w += dw;
        if (std::fabs(dw) < 1e-15)
            break;
    }
    abc = leastSquares<3>(x, [&](size_t n, std::array<double, 3>& c) {
        const double t = double(n) - middle;
        c = {std::cos(w * t), std::sin(w * t), 1.0};
    });
    double sine = 0;
    double rest = 0;
    for (size_t n = 0; n < x.size(); ++n) {
        const double t = double(n) - middle;
        const double fitted = abc[0] * std::cos(w * t) + abc[1] * std::sin(w * t);
        const double left = x[n] - fitted - abc[2];
        sine += fitted * fitted;
        rest += left * left;
    }
    fit.frequencyHz = w * sampleRate / (2 * std::numbers::pi);
    fit.amplitude = std::hypot(abc[0], abc[1]);
    fit.offset = abc[2];
    fit.thdPlusNoiseDb = 10 * std::log10(rest / sine);
    return fit;
}
