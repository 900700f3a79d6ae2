#include "views/WaveformOverviewMaterial.h"

#include <QOpenGLContext>
#include <QOpenGLFunctions>
#include <QSGMaterialShader>
#include <QSGTexture>

namespace {

const char* const kVertex = R"(
attribute highp vec4 vertexPosition;
attribute highp vec2 vertexTexCoord;
uniform highp mat4 matrix;
varying highp vec2 texCoord;
void main()
{
    texCoord = vertexTexCoord;
    gl_Position = matrix * vertexPosition;
}
)";

// The value under a pixel and the played-position blend, shared by both programs.
const char* const kCommon = R"(
varying highp vec2 texCoord;
uniform sampler2D rmsTexture;
uniform highp float songPosition;
uniform highp float opacity;
uniform highp vec4 remainingLowColor;
uniform highp vec4 remainingMidColor;
uniform highp vec4 remainingHighColor;
uniform highp vec4 elapsedLowColor;
uniform highp vec4 elapsedMidColor;
uniform highp vec4 elapsedHighColor;

highp vec3 averaged()
{
    highp float lower = floor(max((texCoord.x - dFdx(texCoord.x)) * 1024.0, 0.0));
    highp float upper = floor(min(texCoord.x * 1024.0, 1023.0));
    highp vec3 sum = vec3(0.0);
    highp float count = 0.0;
    for (int k = 0; k < 32; ++k) {
        highp float i = lower + float(k);
        highp vec2 at = vec2((mod(i, 32.0) + 0.5) / 32.0, (floor(i / 32.0) + 0.5) / 32.0);
        sum += texture2D(rmsTexture, at).rgb;
        count += 1.0;
        if (i >= upper)
            break;
    }
    return sum / count;
}

highp float played()
{
    highp float d = texCoord.x - songPosition;
    return smoothstep(0.0, max(abs(fwidth(d)), 1e-6), d);
}
)";

const char* const kButterfly = R"(
void main()
{
    highp vec3 v = averaged();
    highp float p = played();
    highp float b = 2.0 * abs(fwidth(texCoord.y));
    highp float dist = 1.0 - 2.0 * abs(texCoord.y - 0.5);
    highp vec3 d = vec3(smoothstep(1.0 - v.r - b, 1.0 - v.r + b, dist),
                        smoothstep(1.0 - v.g - b, 1.0 - v.g + b, dist),
                        smoothstep(1.0 - v.b - b, 1.0 - v.b + b, dist));
    highp vec4 low = mix(elapsedLowColor * d.r, remainingLowColor * d.r, p);
    highp vec4 mid = mix(elapsedMidColor * d.g, remainingMidColor * d.g, p);
    highp vec4 high = mix(elapsedHighColor * d.b, remainingHighColor * d.b, p);
    highp vec4 result = vec4(0.0);
    result = mix(result, low, low.a * d.r);
    result = mix(result, mid, mid.a * d.g);
    result = mix(result, high, high.a * d.b);
    gl_FragColor = result * opacity;
}
)";

const char* const kPraline = R"(
void main()
{
    highp vec3 v = averaged() * vec3(0.3, 0.4, 0.625);
    highp float p = played();
    highp float b = 2.0 * abs(fwidth(texCoord.y));
    highp float l1 = v.r;
    highp float l2 = v.r + v.g;
    highp float l3 = v.r + v.g + v.b;
    highp float c1 = smoothstep(1.0 - l1 - b, 1.0 - l1 + b, texCoord.y);
    highp float c2 = smoothstep(1.0 - l2 - b, 1.0 - l2 + b, texCoord.y);
    highp float c3 = smoothstep(1.0 - l3 - b, 1.0 - l3 + b, texCoord.y);
    highp vec4 low = mix(elapsedLowColor, remainingLowColor, p);
    highp vec4 mid = mix(elapsedMidColor, remainingMidColor, p);
    highp vec4 high = mix(elapsedHighColor, remainingHighColor, p);
    highp vec4 result = vec4(0.0);
    result = mix(result, high * high.a, c3);
    result = mix(result, mid * mid.a, c2 * c3);
    result = mix(result, low * low.a, c1 * c2 * c3);
    gl_FragColor = result * opacity;
}
)";

QByteArray fragmentSource(WaveformOverviewMaterial::DisplayType type)
{
    QByteArray source;
    QOpenGLContext* context = QOpenGLContext::currentContext();
    if (context && context->isOpenGLES())
        source += "#extension GL_OES_standard_derivatives: enable\nprecision highp float;\n";
    source += kCommon;
    source += type == WaveformOverviewMaterial::Praline ? kPraline : kButterfly;
    return source;
}

class OverviewShader : public QSGMaterialShader
{
public:
    explicit OverviewShader(WaveformOverviewMaterial::DisplayType type)
        : m_fragment(fragmentSource(type))
    {}

    const char* vertexShader() const override { return kVertex; }
    const char* fragmentShader() const override { return m_fragment.constData(); }
    const char* const* attributeNames() const override
    {
        static const char* const names[] = {"vertexPosition", "vertexTexCoord", nullptr};
        return names;
    }

    void initialize() override
    {
        QOpenGLShaderProgram* p = program();
        m_matrix = p->uniformLocation("matrix");
        m_opacity = p->uniformLocation("opacity");
        m_songPosition = p->uniformLocation("songPosition");
        const char* remaining[3] = {"remainingLowColor", "remainingMidColor",
                                    "remainingHighColor"};
        const char* elapsed[3] = {"elapsedLowColor", "elapsedMidColor", "elapsedHighColor"};
        for (int k = 0; k < 3; ++k) {
            m_remaining[k] = p->uniformLocation(remaining[k]);
            m_elapsed[k] = p->uniformLocation(elapsed[k]);
        }
        p->bind();
        p->setUniformValue("rmsTexture", 0);
    }

    void updateState(const RenderState& state, QSGMaterial* newMaterial, QSGMaterial*) override
    {
        auto* m = static_cast<WaveformOverviewMaterial*>(newMaterial);
        QOpenGLShaderProgram* p = program();
        if (state.isMatrixDirty())
            p->setUniformValue(m_matrix, state.combinedMatrix());
        if (state.isOpacityDirty())
            p->setUniformValue(m_opacity, state.opacity());
        p->setUniformValue(m_songPosition, m->songPosition);
        for (int k = 0; k < 3; ++k) {
            p->setUniformValue(m_remaining[k], m->remaining[k]);
            p->setUniformValue(m_elapsed[k], m->elapsed[k]);
        }
        if (m->texture)
            m->texture->bind();
    }

private:
    QByteArray m_fragment;
    int m_matrix = -1;
    int m_opacity = -1;
    int m_songPosition = -1;
    int m_remaining[3] = {-1, -1, -1};
    int m_elapsed[3] = {-1, -1, -1};
};

} // namespace

WaveformOverviewMaterial::WaveformOverviewMaterial(DisplayType type) : displayType(type)
{
    setFlag(QSGMaterial::Blending);
}

QSGMaterialType* WaveformOverviewMaterial::type() const
{
    static QSGMaterialType butterfly, praline;
    return displayType == Praline ? &praline : &butterfly;
}

QSGMaterialShader* WaveformOverviewMaterial::createShader() const
{
    return new OverviewShader(displayType);
}

int WaveformOverviewMaterial::compare(const QSGMaterial* other) const
{
    // Each overview has its own texture and uniforms: never batched with another.
    return this == other ? 0 : (this < other ? -1 : 1);
}
