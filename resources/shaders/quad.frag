#version 330 core
// Premultiplied output for "over" blending (one, one minus source alpha) on sRGB-encoded values:
// mode 0 a solid colour, mode 1 the colour through the coverage texture with the text gamma,
// any other mode the colour texture's premultiplied sample times the quad's alpha.

in vec2 texCoord;
in vec4 quadColor;
flat in uint quadMode;

uniform sampler2D grayTexture;   // unit 0, coverage in the red channel
uniform sampler2D colorTexture;  // unit 1, premultiplied colour
uniform float textGamma;

out vec4 fragColor;

void main() {
    vec4 c = quadColor;
    if (quadMode == 0u) {
        fragColor = vec4(c.rgb * c.a, c.a);
    } else if (quadMode == 1u) {
        float coverage = texture(grayTexture, texCoord).r;
        float k = pow(coverage, textGamma) * c.a;
        fragColor = vec4(c.rgb * k, k);
    } else {
        fragColor = texture(colorTexture, texCoord) * c.a;
    }
}
