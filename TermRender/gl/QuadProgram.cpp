// Compiling and linking the quad shader from its GLSL sources.
#include "TermRender/gl/QuadProgram.h"

#include <QOpenGLExtraFunctions>
#include <vector>

#include "TermRender/gl/CellGridTexture.h"
#include "TermRender/gl/RenderContext.h"

namespace TermRender {
namespace {

// Works for shaders and programs alike, which GL queries through separate functions.
std::string infoLog(QOpenGLExtraFunctions& gl, GLuint object, bool isProgram) {
    GLint length = 0;
    if (isProgram)
        gl.glGetProgramiv(object, GL_INFO_LOG_LENGTH, &length);
    else
        gl.glGetShaderiv(object, GL_INFO_LOG_LENGTH, &length);
    // The reported length includes the closing zero and is 0 when there is no log; at least one
    // zero byte is kept, so the text then comes out empty.
    std::vector<char> text(static_cast<std::size_t>(std::max(length, 1)), '\0');
    if (isProgram)
        gl.glGetProgramInfoLog(object, length, nullptr, text.data());
    else
        gl.glGetShaderInfoLog(object, length, nullptr, text.data());
    return std::string(text.data());
}

// Returns a shader the caller must delete. On failure the shader is already deleted when the
// exception leaves.
GLuint compile(QOpenGLExtraFunctions& gl, GLenum stage, const std::string& source) {
    const GLuint shader = gl.glCreateShader(stage);
    if (shader == 0) throw RenderContext::Failure(RenderContext::FailureCase::shaderCompile);
    const char* text = source.c_str();
    // The explicit length spares GL from looking for a closing zero.
    const GLint length = static_cast<GLint>(source.size());
    gl.glShaderSource(shader, 1, &text, &length);
    gl.glCompileShader(shader);
    GLint compiled = GL_FALSE;
    gl.glGetShaderiv(shader, GL_COMPILE_STATUS, &compiled);
    if (compiled != GL_TRUE) {
        // The log has to be read before the shader that holds it is deleted.
        std::string log = infoLog(gl, shader, false);
        gl.glDeleteShader(shader);
        throw RenderContext::Failure(RenderContext::FailureCase::shaderCompile, std::move(log));
    }
    return shader;
}

}  // namespace

// Both shaders are only needed until the link, so they are deleted on every path; the program's
// name passes to the caller, who has to delete it or let it go with its share group.
QuadProgram QuadProgram::build(QOpenGLExtraFunctions& gl, const std::string& vertexSource,
                               const std::string& fragmentSource) {
    const GLuint vertex = compile(gl, GL_VERTEX_SHADER, vertexSource);
    GLuint fragment = 0;
    // Without this catch the vertex shader would leak when the fragment stage fails.
    try {
        fragment = compile(gl, GL_FRAGMENT_SHADER, fragmentSource);
    } catch (...) {
        gl.glDeleteShader(vertex);
        throw;
    }
    const GLuint program = gl.glCreateProgram();
    if (program != 0) {
        gl.glAttachShader(program, vertex);
        gl.glAttachShader(program, fragment);
        gl.glLinkProgram(program);
        // A shader still attached would only be marked for deletion and live as long as the
        // program. The linked program does not need them.
        gl.glDetachShader(program, vertex);
        gl.glDetachShader(program, fragment);
    }
    gl.glDeleteShader(vertex);
    gl.glDeleteShader(fragment);
    // Stays false when no program could be created, so that case ends in the same exception, with
    // an empty log.
    GLint linked = GL_FALSE;
    if (program != 0) gl.glGetProgramiv(program, GL_LINK_STATUS, &linked);
    if (linked != GL_TRUE) {
        std::string log = program != 0 ? infoLog(gl, program, true) : std::string();
        if (program != 0) gl.glDeleteProgram(program);
        throw RenderContext::Failure(RenderContext::FailureCase::programLink, std::move(log));
    }
    QuadProgram quad;
    quad.name = program;
    // GL gives -1 for a uniform the program does not use and ignores values set at -1, so the same
    // lookups serve programs with different uniforms.
    quad.viewport = gl.glGetUniformLocation(program, "viewport");
    quad.textGamma = gl.glGetUniformLocation(program, "textGamma");
    quad.atlasRows = gl.glGetUniformLocation(program, "atlasRows");
    quad.cellSize = gl.glGetUniformLocation(program, "cellSize");
    quad.textGammaTable = gl.glGetUniformLocation(program, "textGammaTable");
    // glUniform1i acts on the program in use. Sampler units are stored in the program, so they
    // need no setting per frame.
    gl.glUseProgram(program);
    gl.glUniform1i(gl.glGetUniformLocation(program, "grayTexture"), 0);
    gl.glUniform1i(gl.glGetUniformLocation(program, "colorTexture"), 1);
    gl.glUniform1i(gl.glGetUniformLocation(program, "gridTexture"), CellGridTexture::unit);
    // Leaves no program in use rather than the previous one, so callers must select theirs before
    // drawing.
    gl.glUseProgram(0);
    return quad;
}

}  // namespace TermRender
