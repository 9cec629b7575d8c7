/*
 * Lays the ruler and the grand staff side by side at one common scale, computed again at each
 * resize. The size hints use the same proportions, so at the hinted sizes the pair nearly fills
 * the widget.
 */
#include "staffview.h"

#include "grandstaff.h"
#include "regolo.h"
#include "staffgeometry.h"

#include <algorithm>
#include <cmath>

using namespace StaffGeometry;

namespace {
constexpr int kWidthUnits = kRulerWidth + GrandStaff::kWidthUnits;

QSize sizeForHeight(int height)
{
    // A height of 400 gives 3855 * 400 / 4695, rounded to 328 wide.
    return {int(std::lround(kWidthUnits * double(height) / kHeight)), height};
}
}

StaffView::StaffView(QWidget* parent)
    : QWidget(parent)
    , m_staff(new GrandStaff(this))
    , m_ruler(new Regolo(this))
{
    placeChildren();
}

QSize StaffView::sizeHint() const
{
    return sizeForHeight(400);
}

QSize StaffView::minimumSizeHint() const
{
    return sizeForHeight(240);
}

void StaffView::resizeEvent(QResizeEvent*)
{
    placeChildren();
}

// One scale for both children, the largest that fits; the pair is centred across.
void StaffView::placeChildren()
{
    const double scale = std::min(height() / double(kHeight), width() / double(kWidthUnits));
    const int h = int(std::lround(kHeight * scale));
    const int rulerWidth = int(std::lround(kRulerWidth * scale));
    const int staffWidth = int(std::lround(GrandStaff::kWidthUnits * scale));
    const int left = std::max(0, (width() - rulerWidth - staffWidth) / 2);
    // Both children get the same top and height h, which lets strokes and staff lines meet. The
    // staff starts at the ruler's rounded width, leaving no gap or overlap between them.
    m_ruler->setGeometry(left, 0, rulerWidth, h);
    m_staff->setGeometry(left + rulerWidth, 0, staffWidth, h);
}
