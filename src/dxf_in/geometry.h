#pragma once
// The little 3D geometry the reader needs: points, affine maps, the object
// coordinate system of an extrusion direction, and curves flattened to
// chords whose distance from the curve stays within a share of its size.
#include <cmath>
#include <cstddef>
#include <vector>

namespace tessarin::dxf_in {

struct V3 {
  double x = 0, y = 0, z = 0;
};
inline V3 operator+(V3 a, V3 b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
inline V3 operator-(V3 a, V3 b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
inline V3 operator*(V3 a, double s) { return {a.x * s, a.y * s, a.z * s}; }
inline double Dot(V3 a, V3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
inline V3 Cross(V3 a, V3 b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }
inline double Length(V3 a) { return std::sqrt(Dot(a, a)); }
inline bool Finite(V3 a) { return std::isfinite(a.x) && std::isfinite(a.y) && std::isfinite(a.z); }

// p' = M p + t, columns x, y, z of M.
struct Affine {
  V3 x{1, 0, 0}, y{0, 1, 0}, z{0, 0, 1}, t{};

  V3 Apply(V3 p) const { return x * p.x + y * p.y + z * p.z + t; }
  V3 Turn(V3 v) const { return x * v.x + y * v.y + z * v.z; }
  // this after inner: p -> this(inner(p)).
  Affine After(const Affine& inner) const { return {Turn(inner.x), Turn(inner.y), Turn(inner.z), Apply(inner.t)}; }
  static Affine Translate(V3 d) { return {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}, d}; }
  static Affine RotateZ(double radians) {
    const double c = std::cos(radians), s = std::sin(radians);
    return {{c, s, 0}, {-s, c, 0}, {0, 0, 1}, {}};
  }
  static Affine Scale(V3 s) { return {{s.x, 0, 0}, {0, s.y, 0}, {0, 0, s.z}, {}}; }
};

// The object coordinate system of an extrusion direction, by AutoCAD's
// arbitrary axis algorithm. A direction of no length, or not finite, is the
// world's z axis.
inline Affine Ocs(V3 n) {
  const double len = Length(n);
  if (!(len > 1e-12) || !std::isfinite(len)) return {};
  n = n * (1 / len);
  if (std::fabs(n.x) < 1e-12 && std::fabs(n.y) < 1e-12 && n.z > 0) return {};
  constexpr double kLimit = 1.0 / 64;
  V3 ax = (std::fabs(n.x) < kLimit && std::fabs(n.y) < kLimit) ? Cross({0, 1, 0}, n) : Cross({0, 0, 1}, n);
  ax = ax * (1 / Length(ax));
  V3 ay = Cross(n, ax);
  ay = ay * (1 / Length(ay));
  return {ax, ay, n, {}};
}

constexpr double kPi = 3.14159265358979323846;

// Chords for a sweep of `sweep` radians, each within flatness (a share of
// the radius) of the arc; at least one, at most 1024 a full turn.
inline int ChordCount(double sweep, double flatness) {
  if (!(flatness > 1e-9)) flatness = 1e-9;
  if (flatness > 0.5) flatness = 0.5;
  const double step = 2 * std::acos(1 - flatness);
  double n = std::ceil(std::fabs(sweep) / step);
  if (!(n >= 1)) n = 1;
  const double most = std::ceil(1024 * std::fabs(sweep) / (2 * kPi)) + 1;
  return static_cast<int>(n < most ? n : most);
}

// The angles of a sweep's chords from a0 (radians, counter-clockwise when
// sweep > 0), with every quarter turn (0, 90, 180, 270 degrees) the sweep
// passes as a point of its own, so a circle's or arc's box is exact.
inline void ArcAngles(double a0, double sweep, double flatness, std::vector<double>& out) {
  out.clear();
  const int n = ChordCount(sweep, flatness);
  const double quarter = kPi / 2;
  out.push_back(a0);
  for (int i = 1; i <= n; ++i) {
    const double from = a0 + sweep * (i - 1) / n, to = a0 + sweep * i / n;
    const double lo = std::min(from, to), hi = std::max(from, to);
    // Quarter turns strictly inside this chord, in the sweep's order.
    const double first = std::floor(lo / quarter) + 1, last = std::ceil(hi / quarter) - 1;
    if (first <= last && last - first < 4) {
      if (sweep > 0) {
        for (double k = first; k <= last; ++k) out.push_back(k * quarter);
      } else {
        for (double k = last; k >= first; --k) out.push_back(k * quarter);
      }
    }
    out.push_back(to);
  }
}

}  // namespace tessarin::dxf_in
