#pragma once

#include <QByteArray>
#include <QPaintDevice>
#include <QSize>
#include <QString>

#include <memory>

namespace lectora::chart {

class WmfPaintEngine;

// A paint device that records what is painted on it as a placeable Windows metafile
// (the old 16-bit format with the Aldus header, not an enhanced one): filled and
// outlined polygons, polylines and text, in logical units of one device pixel at 96 per
// inch. Pictures and gradients are not kept (a gradient is painted in its first colour).
// Text is written in GBK with the Chinese character set, as the readers of the format
// expect.
class WmfPaintDevice : public QPaintDevice
{
public:
    explicit WmfPaintDevice(const QSize &size);
    ~WmfPaintDevice() override;

    QPaintEngine *paintEngine() const override;
    // The finished file; valid once the painter on the device has ended.
    QByteArray data() const;

protected:
    int metric(PaintDeviceMetric metric) const override;

private:
    QSize m_size;
    std::unique_ptr<WmfPaintEngine> m_engine;
};

} // namespace lectora::chart
