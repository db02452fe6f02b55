// Textured fill against Mesa's software rasterizer (llvmpipe), measured in
// the same run: four full-screen textured quads at 640 x 480, drawn by the
// software device with the renderer's usual states (a 4-4-4-4 texture,
// texture colour and alpha selected, alpha test and colour key on), and by
// llvmpipe through OpenGL ES 2 on Mesa's surfaceless EGL platform, with
// nearest sampling and no blending, into 16- and 32-bit framebuffers and an
// 8-8-8-8 pbuffer, each from a 16- and a 32-bit texture. llvmpipe draws on the calling thread alone
// (LP_NUM_THREADS=0), so both sides use one core. Counters: each side's
// pixels per second, llvmpipe's best case and the ratio of ours to it.
//
// Built only where EGL and OpenGL ES 2 are found, and run by hand: no test
// runs it. Without Mesa's software driver it says so and measures nothing.
#include <EGL/egl.h>
#include <EGL/eglext.h>
#include <GLES2/gl2.h>
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "../textured_device.h"
#include "host/d3d.h"

namespace {

using namespace host;
using Clock = std::chrono::steady_clock;

// Draws the same layered scene through two renderers and turns the summed seconds of each into a
// fill rate. Gl owns the EGL display, the context and the shader program; each GlCase owns one
// target and one source texture inside that context, and Ours holds the vertices for the software
// device. The context must be current before a case is set up and must outlive its tear_down.
// Every side draws once untimed, then all take turns within each iteration, so a change in the
// machine's speed during the run touches them all.
constexpr int kW = 640, kH = 480, kLayers = 4;
// Overdrawn pixels count too: 640 * 480 * 4 = 1,228,800 per draw.
constexpr double kPixels = double(kW) * kH * kLayers;

// Before any EGL call: Mesa's software driver, rasterizing on this thread.
const bool g_environment = [] {
    // The last argument 0 keeps a value the caller has already exported, so a run can still choose
    // other settings; the Gl constructor therefore checks which renderer it really got.
    setenv("LIBGL_ALWAYS_SOFTWARE", "1", 0);
    setenv("GALLIUM_DRIVER", "llvmpipe", 0);
    setenv("LP_NUM_THREADS", "0", 0);
    return true;
}();

// ---------------------------------------------------------------------------
// Ours.

struct Ours : bench_support::TexturedDevice {
    std::vector<TLVertex> quads;

    Ours() : TexturedDevice(kW, kH, 0) {
        // SELECTARG1 passes the first argument through as it is, with no multiplication by the
        // second.
        dev->set_texture_stage_state(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
        dev->set_texture_stage_state(0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG1);
        for (int i = 0; i < kLayers; ++i) {
            // Corners in pixels: a top left, b top right, c bottom left, e bottom right. The
            // triangles a b c and b e c share the diagonal b-c and wind the same way, so each
            // layer covers the screen with six vertices, 24 in all.
            const TLVertex a{0, 0, 0, 1, ~0u, 0, 0, 0}, b{kW, 0, 0, 1, ~0u, 0, 1, 0}, c{0, kH, 0, 1, ~0u, 0, 0, 1},
                e{kW, kH, 0, 1, ~0u, 0, 1, 1};
            quads.insert(quads.end(), {a, b, c, b, e, c});
        }
    }
    void draw() {
        dev->draw_primitive(D3DPT_TRIANGLELIST, kScreenVertexFvf, quads.data(), u32(quads.size()), 0);
        // Called inside draw so that its cost falls within the measured time, as glFinish does on
        // the other side.
        settle_held_draws();
    }
};

// ---------------------------------------------------------------------------
// llvmpipe.

struct Gl {
    EGLDisplay display = EGL_NO_DISPLAY;
    EGLContext context = EGL_NO_CONTEXT;
    EGLSurface pbuffer = EGL_NO_SURFACE;  // 8-8-8-8, the window-system kind of target
    std::string failure;  // empty when ready
    GLuint program = 0;

    // Stops at the first step that fails and leaves the reason in failure. It returns rather than
    // throws, so the destructor still runs and releases whatever was made up to then.
    Gl() {
        // An extension entry point has to be looked up at run time; when the lookup gives null,
        // display stays EGL_NO_DISPLAY and the next test reports it.
        auto get_display = reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(eglGetProcAddress("eglGetPlatformDisplayEXT"));
        if (get_display) display = get_display(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
        if (display == EGL_NO_DISPLAY || !eglInitialize(display, nullptr, nullptr)) {
            failure = "no surfaceless EGL display (Mesa's EGL is not installed)";
            return;
        }
        const EGLint config_attributes[] = {EGL_SURFACE_TYPE, EGL_PBUFFER_BIT, EGL_RENDERABLE_TYPE, EGL_OPENGL_ES2_BIT,
                                            EGL_RED_SIZE, 8, EGL_GREEN_SIZE, 8, EGL_BLUE_SIZE, 8, EGL_ALPHA_SIZE, 8,
                                            EGL_NONE};
        EGLConfig config = nullptr;
        EGLint configs = 0;
        eglBindAPI(EGL_OPENGL_ES_API);
        // eglChooseConfig succeeds even when nothing matches, so the number of configurations is
        // tested as well.
        if (!eglChooseConfig(display, config_attributes, &config, 1, &configs) || configs < 1) {
            failure = "no OpenGL ES 2 configuration";
            return;
        }
        // Without this attribute EGL would create a version 1 context, which has no shaders.
        const EGLint context_attributes[] = {EGL_CONTEXT_CLIENT_VERSION, 2, EGL_NONE};
        context = eglCreateContext(display, config, EGL_NO_CONTEXT, context_attributes);
        const EGLint pbuffer_attributes[] = {EGL_WIDTH, kW, EGL_HEIGHT, kH, EGL_NONE};
        pbuffer = eglCreatePbufferSurface(display, config, pbuffer_attributes);
        // The short circuit makes the context current only when both it and the pbuffer exist.
        if (context == EGL_NO_CONTEXT || pbuffer == EGL_NO_SURFACE || !eglMakeCurrent(display, pbuffer, pbuffer, context)) {
            failure = "no OpenGL ES 2 context on a pbuffer";
            return;
        }
        const char* renderer = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
        // glGetString needs the current context made above. Any other driver would make the
        // comparison meaningless, so it counts as a failure.
        if (!renderer || !std::strstr(renderer, "llvmpipe")) {
            failure = std::string("the renderer is not llvmpipe (") + (renderer ? renderer : "none") +
                      "): Mesa's software driver (libgl1-mesa-dri) is not installed";
            return;
        }
        program = build_program();
        if (!program) failure = "the shaders do not build";
    }
    // The program goes first, while the context is still current. The context is then released,
    // because EGL puts off destroying a surface or context that is in use, and the display is
    // terminated last.
    ~Gl() {
        if (display == EGL_NO_DISPLAY) return;
        if (program) glDeleteProgram(program);
        eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
        if (pbuffer != EGL_NO_SURFACE) eglDestroySurface(display, pbuffer);
        if (context != EGL_NO_CONTEXT) eglDestroyContext(display, context);
        eglTerminate(display);
    }

    // Returns 0 when the text does not compile, which build_program passes on as its own failure.
    static GLuint shader(GLenum type, const char* text) {
        GLuint s = glCreateShader(type);
        glShaderSource(s, 1, &text, nullptr);
        glCompileShader(s);
        GLint ok = 0;
        glGetShaderiv(s, GL_COMPILE_STATUS, &ok);
        return ok ? s : 0;
    }
    static GLuint build_program() {
        const GLuint vs = shader(GL_VERTEX_SHADER,
                                 "attribute vec2 p; attribute vec2 t; varying vec2 uv;"
                                 "void main() { uv = t; gl_Position = vec4(p, 0.0, 1.0); }");
        const GLuint fs = shader(GL_FRAGMENT_SHADER,
                                 "precision mediump float; varying vec2 uv; uniform sampler2D s;"
                                 "void main() { gl_FragColor = texture2D(s, uv); }");
        if (!vs || !fs) return 0;
        const GLuint p = glCreateProgram();
        glAttachShader(p, vs);
        glAttachShader(p, fs);
        // Attribute locations take effect at linking, so they are bound before it; GlCase::draw
        // relies on 0 for positions and 1 for texture coordinates.
        glBindAttribLocation(p, 0, "p");
        glBindAttribLocation(p, 1, "t");
        glLinkProgram(p);
        // This only marks the shaders: while attached they live on, and they go when the program
        // is deleted.
        glDeleteShader(vs);
        glDeleteShader(fs);
        GLint ok = 0;
        glGetProgramiv(p, GL_LINK_STATUS, &ok);
        return ok ? p : 0;
    }
};

// One llvmpipe case: a target and a texture of the given formats.
enum class Target { Rgb565, Rgba8, Pbuffer };
// An aggregate: the table in the benchmark fills the first three members, and the rest start at
// zero.
struct GlCase {
    const char* name;
    Target kind;
    bool texture16;  // RGBA4444, else RGBA8
    // For the pbuffer cases frame and target stay 0, and framebuffer 0 is the pbuffer itself.
    GLuint frame = 0, target = 0, texture = 0;
    double seconds = 0;

    void set_up() {
        if (kind != Target::Pbuffer) {
            glGenFramebuffers(1, &frame);
            glBindFramebuffer(GL_FRAMEBUFFER, frame);
        }
        if (kind == Target::Rgb565) {
            glGenRenderbuffers(1, &target);
            glBindRenderbuffer(GL_RENDERBUFFER, target);
            glRenderbufferStorage(GL_RENDERBUFFER, GL_RGB565, kW, kH);
            glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, target);
        } else if (kind == Target::Rgba8) {
            // OpenGL ES 2 alone guarantees no 8-8-8-8 renderbuffer format, so this target is a
            // texture; the null pointer reserves storage without filling it.
            glGenTextures(1, &target);
            glBindTexture(GL_TEXTURE_2D, target);
            glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, kW, kH, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
            glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, target, 0);
        }
        glGenTextures(1, &texture);
        // Replaces the Rgba8 target on the binding point, so the upload and the parameters below
        // go to the source texture, and drawing does not sample its own target.
        glBindTexture(GL_TEXTURE_2D, texture);
        if (texture16) {
            // Moves the three colour nibbles up and fills alpha: 0x5A3 becomes 0x5A3F, and the
            // cast drops anything above sixteen bits.
            std::vector<u16> t(256 * 256);
            for (u32 y = 0; y < 256; ++y)
                for (u32 x = 0; x < 256; ++x) t[y * 256 + x] = u16(bench_support::bench_texel(x, y) << 4 | 0xF);  // RGBA, alpha last
            glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 256, 256, 0, GL_RGBA, GL_UNSIGNED_SHORT_4_4_4_4, t.data());
        } else {
            std::vector<u8> t(256 * 256 * 4);
            for (u32 y = 0; y < 256; ++y)
                for (u32 x = 0; x < 256; ++x) {
                    const u16 c = bench_support::bench_texel(x, y);
                    u8* o = &t[(y * 256 + x) * 4];
                    // Multiplying by 17 repeats the nibble, so 0 stays 0, 10 becomes 170 and 15
                    // becomes 255. Both texture formats thus hold the same colours.
                    o[0] = u8((c >> 8 & 0xF) * 17);
                    o[1] = u8((c >> 4 & 0xF) * 17);
                    o[2] = u8((c & 0xF) * 17);
                    o[3] = 255;
                }
            glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 256, 256, 0, GL_RGBA, GL_UNSIGNED_BYTE, t.data());
        }
        // The default minifying filter needs mipmaps; with level 0 alone the texture would be
        // incomplete and sample as black.
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    }
    bool complete() const { return glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE; }
    // Needs the context current. The target is deleted according to its kind, since renderbuffers
    // and textures have separate names; deleting the name 0 does nothing.
    void tear_down() {
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        if (frame) glDeleteFramebuffers(1, &frame);
        if (kind == Target::Rgb565) glDeleteRenderbuffers(1, &target);
        else if (kind == Target::Rgba8) glDeleteTextures(1, &target);
        glDeleteTextures(1, &texture);
    }
    // Sets all the state it depends on at every call, because the cases take turns in one context.
    void draw(GLuint program) {
        // Four corners of x, y, u, v as a strip. The top edge (y = 1) has v = 0, so the first
        // texture row lands at the top, as in Ours.
        static const GLfloat quad[] = {-1, -1, 0, 1, 1, -1, 1, 1, -1, 1, 0, 0, 1, 1, 1, 0};
        glBindFramebuffer(GL_FRAMEBUFFER, frame);
        glViewport(0, 0, kW, kH);
        glDisable(GL_BLEND);
        glDisable(GL_DEPTH_TEST);
        glUseProgram(program);
        glBindTexture(GL_TEXTURE_2D, texture);
        glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 4 * sizeof(GLfloat), quad);
        glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, 4 * sizeof(GLfloat), quad + 2);
        glEnableVertexAttribArray(0);
        glEnableVertexAttribArray(1);
        for (int i = 0; i < kLayers; ++i) glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
        // Waits until the pixels are drawn; without it the clock could stop while work was still
        // queued.
        glFinish();
    }
};

template <class F>
double timed(F&& f) {
    const Clock::time_point start = Clock::now();
    f();
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// Each iteration draws the scene once on every side, in turn.
void BM_TexturedFillAgainstLlvmpipe(benchmark::State& state) {
    // Declared before the cases and therefore destroyed after them; its constructor makes the
    // context current for everything below.
    Gl gl;
    if (!gl.failure.empty()) {
        state.SkipWithError(("llvmpipe not measured: " + gl.failure).c_str());
        return;
    }
    GlCase cases[] = {
        {"565 from 4444", Target::Rgb565, true},
        {"565 from 8888", Target::Rgb565, false},
        {"8888 from 4444", Target::Rgba8, true},
        {"8888 from 8888", Target::Rgba8, false},
        {"pbuffer from 4444", Target::Pbuffer, true},
        {"pbuffer from 8888", Target::Pbuffer, false},
    };
    for (GlCase& c : cases) {
        c.set_up();
        if (!c.complete()) {
            state.SkipWithError((std::string("llvmpipe not measured: no framebuffer for ") + c.name).c_str());
            return;
        }
        c.draw(gl.program);  // compiles its shader variant before the timing
    }
    Ours ours;
    // One untimed draw, so that anything set up on first use stays out of the sums.
    ours.draw();
    double ours_seconds = 0;
    for (auto _ : state) {
        // Starts with our time and gains each case's below, so the reported time is that of all
        // seven draws together.
        double iteration = timed([&] { ours.draw(); });
        ours_seconds += iteration;
        for (GlCase& c : cases) {
            const double s = timed([&] { c.draw(gl.program); });
            c.seconds += s;
            iteration += s;
        }
        state.SetIterationTime(iteration);
    }
    const double n = double(state.iterations());
    // Ten iterations that took 0.05 s in total would give 12,288,000 / 0.05, or 245.76 Mpx/s.
    const double ours_rate = kPixels * n / ours_seconds;
    double best = 0;
    std::string best_name;
    for (GlCase& c : cases) {
        const double rate = kPixels * n / c.seconds;
        state.counters[std::string("llvmpipe ") + c.name + " Mpx/s"] = rate / 1e6;
        // A strict comparison, so on a tie the earlier case keeps the name.
        if (rate > best) {
            best = rate;
            best_name = c.name;
        }
        c.tear_down();
    }
    state.counters["ours Mpx/s"] = ours_rate / 1e6;
    state.counters["llvmpipe best Mpx/s"] = best / 1e6;
    // Above 1 means our device filled faster than llvmpipe's best case.
    state.counters["ours / llvmpipe best"] = ours_rate / best;
    state.SetLabel("llvmpipe's best case: " + best_name);
}

BENCHMARK(BM_TexturedFillAgainstLlvmpipe)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
