#version 330 core
// One terminal quad per instance, drawn as a four-vertex triangle strip. The per-instance
// attributes are the fields of the 64-byte quad record; positions are pixels, y downwards.

layout(location = 0) in vec2 origin;
layout(location = 1) in vec2 size;
layout(location = 2) in vec4 uv;     // u0, v0 at the top-left corner; u1, v1 at the bottom-right
layout(location = 3) in vec4 color;  // straight alpha
layout(location = 4) in uint mode;

uniform vec2 viewport;  // the target's width and height in pixels
// The atlas size over the rows the GPU copy of the coverage (x) and colour (y) texture holds: a
// power of two, so scaled coordinates pick exactly the texels the unscaled ones would.
uniform vec2 atlasRows;

out vec2 texCoord;
out vec4 quadColor;
flat out uint quadMode;

void main() {
    vec2 corner = vec2(float(gl_VertexID & 1), float(gl_VertexID >> 1));
    vec2 p = origin + corner * size;
    gl_Position = vec4(p.x / viewport.x * 2.0 - 1.0, 1.0 - p.y / viewport.y * 2.0, 0.0, 1.0);
    texCoord = (uv.xy + corner * (uv.zw - uv.xy)) * vec2(1.0, mode == 2u ? atlasRows.y : atlasRows.x);
    quadColor = color;
    quadMode = mode;
}
