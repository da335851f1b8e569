#version 330 core
// The cell fill rectangle: each pixel the colour of the cell under it, read from the cell fill
// texture (texCoord is the cell grid). Opaque, drawn without blending. A program of its own, so
// that the quad program stays as small as it was and this one is compiled only by a pane that
// draws cell fills.

in vec2 texCoord;

uniform sampler2D fillTexture;  // unit 2, one premultiplied colour per cell

out vec4 fragColor;

void main() {
    fragColor = texelFetch(fillTexture, ivec2(texCoord), 0);
}
