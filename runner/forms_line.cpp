/*
 * Passes the addresses of the seven form tables of the hot loops to forms::Describe, which makes
 * the text; a loop whose table is not in this list goes unreported.
 */
#include "runner/forms_line.h"

#include "forms/forms.h"
#include "music/sb/mixer.h"
#include "part3/pixel_kernels.h"
#include "platform/devices/gf1_mix.h"
#include "scene3d/depth_sort.h"
#include "scene3d/rasteriser.h"
#include "scene3d/transform.h"
#include "video/invitation_pages.h"

namespace tidemark::runner {

std::string FormsLine() {
  return forms::Describe({&scene3d::kTransformForms, &scene3d::kDepthForms, &scene3d::kSpanFills,
                          &video::kLightForms, &part3::kPixelForms, &platform::gf1::kVoiceForms,
                          &music::kMixForms});
}

}  // namespace tidemark::runner
