#pragma once

#include "extras/images/ImageHolder.h"
#include "foundation/ConnectionHelper.h"

#include <QPainter>
#include <QPointer>
#include <QWidget>

// Draws the image of an ImageHolder scaled to fit (keeping its aspect ratio)
// and aligned, and repaints when the holder's image changes while the viewer
// is shown and viewing. Without a holder it shows a black 320 x 240 picture.
class ImageHolderViewer : public QWidget
{
    Q_OBJECT
    Q_PROPERTY(ImageHolder *imageHolder READ getImageHolder WRITE setImageHolder NOTIFY imageHolderChanged)
    Q_PROPERTY(bool isViewing READ getIsViewing WRITE setIsViewing NOTIFY isViewingChanged)
public:
    explicit ImageHolderViewer(QWidget *parent = nullptr);
    ~ImageHolderViewer() override;

    ImageHolder *getImageHolder() const { return m_imageHolder; }
    void setImageHolder(ImageHolder *holder);
    bool getIsViewing() const { return m_isViewing; }
    // Takes effect at the next reconnection.
    void setIsViewing(bool viewing);
    Qt::Alignment imageAlignment() const { return m_imageAlignment; }
    void setImageAlignment(Qt::Alignment alignment);

public slots:
    void reconnectToImageHolder(bool reconnect = true);
    void holderImageChanged();

signals:
    void imageHolderChanged(ImageHolder *holder);
    void isViewingChanged(bool viewing);
    // After each drawn image, with the painter and the image's rectangle, for
    // listeners that draw over it.
    void redrawn(QPainter *p, int x, int y, int w, int h);

protected:
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    void paintImage(QPainter &painter);

    Qt::TransformationMode m_transformationMode = Qt::FastTransformation;
    QPointer<ImageHolder> m_imageHolder;
    bool m_isViewing = true;
    bool m_shown = false;
    Qt::Alignment m_imageAlignment = Qt::AlignCenter;
    ConnectionHelper m_holderConnection;
};
