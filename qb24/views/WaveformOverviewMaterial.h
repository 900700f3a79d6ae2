// WaveformOverviewMaterial: the material of the track overview. Its shader resamples the 32 x 32
// texture of up to 1,024 overview entries across the node's width and draws the three bands in
// the elapsed colours left of the song position and the remaining colours right of it, either
// mirrored about the centre line (Butterfly) or stacked from the bottom (Praline). Render thread.
#pragma once

#include <QColor>
#include <QSGMaterial>

class QSGTexture;

class WaveformOverviewMaterial : public QSGMaterial
{
public:
    enum DisplayType { Butterfly = 0, Praline = 1 };

    explicit WaveformOverviewMaterial(DisplayType type);

    QSGMaterialType* type() const override;
    QSGMaterialShader* createShader() const override;
    int compare(const QSGMaterial* other) const override;

    DisplayType displayType;
    // Not owned: the node owns the texture.
    QSGTexture* texture = nullptr;
    float songPosition = 0.0f;
    QColor remaining[3];
    QColor elapsed[3];
};
