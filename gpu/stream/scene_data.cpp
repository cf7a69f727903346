// The quad both renderers draw, as a triangle strip of four corners.
#include "stream_scene.h"

const float g_quadPositions[8] = {-0.5f, -0.5f, -0.5f, 0.5f, 0.5f, -0.5f, 0.5f, 0.5f};
// t = 0 at the top edge, so a texture's first row is the quad's top row.
const float g_quadTexCoords[8] = {0.0f, 1.0f, 0.0f, 0.0f, 1.0f, 1.0f, 1.0f, 0.0f};
