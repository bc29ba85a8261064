// Drawing the sorted depth list: faces in front of the viewer and inside the window go
// straight to the rasteriser; faces cut by the viewer's plane are clipped there in camera
// space first, and faces crossing a window edge go through the window clipper.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "raster/polygon_clipper.h"
#include "scene3d/depth_sort.h"
#include "scene3d/mesh.h"
#include "scene3d/rasteriser.h"
#include "video/frame_buffer.h"

namespace tidemark::scene3d {

// Where edge B-F (B behind the viewer, F in front) crosses Z = 0, projected as if at
// Z = -2, as a new pool vertex; nullptr when the pool is used up.
MeshVertex* NearPoint(const MeshVertex& b, const MeshVertex& f, raster::ClipVertexPool& pool,
                      const raster::ScreenWindow& window);

class FaceDrawer {
 public:
  // Lends `target` its RecentShadeColumns for as long as it lives.
  FaceDrawer(RasterTarget& target, raster::ClipVertexPool& pool, const raster::ScreenWindow& window)
      : target_(target), pool_(pool), window_(window) {
    target_.columns = &columns_;
  }
  ~FaceDrawer() { target_.columns = nullptr; }
  FaceDrawer(const FaceDrawer&) = delete;
  FaceDrawer& operator=(const FaceDrawer&) = delete;

  // Draws `list` in order; returns how many faces put at least one triangle on screen.
  std::size_t DrawDepthList(std::span<const DepthEntry> list, std::span<const Object3D> objects);
  // One face with its behind count and clip summary as classified; whether it reached the
  // rasteriser.
  bool DrawFace(const MeshFace& face, std::span<MeshVertex> vertices);

 private:
  void Draw(MeshVertex& a, MeshVertex& b, MeshVertex& c) { DrawTriangle(target_, a, b, c); }
  bool BehindOne(MeshVertex* v[3]);
  bool BehindTwo(MeshVertex* v[3]);
  // The polygon in list one, through the window clipper when `any` has an outcode bit,
  // drawn as a fan.
  bool Fan(std::uint8_t any);

  RasterTarget& target_;
  raster::ClipVertexPool& pool_;
  const raster::ScreenWindow& window_;
  raster::PolygonLists lists_;
  RecentShadeColumns columns_;
};

}  // namespace tidemark::scene3d
