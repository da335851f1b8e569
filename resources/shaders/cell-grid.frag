#version 330 core
// The cell grid rectangle: each pixel shaded once, the background of the cell under it and, when
// the cell holds a glyph there, the glyph's coverage in its colour over it, as a glyph quad
// blended over the background would give. texCoord is the pixel within the grid. Opaque, drawn
// without blending. A program of its own, so that the quad program stays as small as it was and
// this one is compiled only by a pane that draws the grid.

in vec2 texCoord;

uniform usampler2D gridTexture;  // unit 2: background, foreground, atlas texel, glyph box
uniform sampler2D grayTexture;   // unit 0, coverage in the red channel
uniform ivec2 cellSize;
// pow(coverage, text gamma) for each stored coverage, from the same table the CPU painter uses,
// so both give the same levels; a software rasteriser pays for it about what pow costs.
uniform float textGammaTable[256];

out vec4 fragColor;

vec4 unpacked(uint c) {
    return vec4(uvec4(c, c >> 8, c >> 16, c >> 24) & 0xffu) / 255.0;
}

void main() {
    // texCoord is a pixel's centre, never within rounding of a cell's edge: no integer division
    // (which a software rasteriser does lane by lane).
    ivec2 pixel = ivec2(texCoord);
    ivec2 cell = ivec2(texCoord / vec2(cellSize));
    uvec4 texel = texelFetch(gridTexture, cell, 0);
    vec3 background = unpacked(texel.x).rgb;
    ivec2 inGlyph = pixel - cell * cellSize - ivec2(texel.w & 0xffu, (texel.w >> 8) & 0xffu);
    ivec2 glyphSize = ivec2((texel.w >> 16) & 0xffu, texel.w >> 24);
    if (all(greaterThanEqual(inGlyph, ivec2(0))) && all(lessThan(inGlyph, glyphSize))) {
        ivec2 atlasAt = ivec2(texel.z & 0xffffu, texel.z >> 16) + inGlyph;
        float coverage = texelFetch(grayTexture, atlasAt, 0).r;
        vec4 foreground = unpacked(texel.y);
        float k = textGammaTable[int(coverage * 255.0 + 0.5)] * foreground.a;
        // As blending a glyph quad over the background does on 8-bit values: the premultiplied
        // source rounded to 8 bits, plus the background times (255 - alpha) / 255 rounded, so
        // that a cell drawn here and one drawn by quads (a redraw of some rows) are equal.
        uvec3 source = uvec3(foreground.rgb * k * 255.0 + 0.5);
        uint alpha = uint(k * 255.0 + 0.5);
        uvec3 kept = uvec3(background * 255.0 + 0.5) * (255u - alpha) + 128u;
        kept = (kept + (kept >> 8)) >> 8;
        fragColor = vec4(vec3(min(source + kept, uvec3(255u))) / 255.0, 1.0);
    } else {
        fragColor = vec4(background, 1.0);
    }
}
