#include "promemoriastate.h"

void PromemoriaState::open()
{
    m_pageColour.fill(pageButtonColour());
    m_pictureShown.fill(false);
    m_keyOpen.fill(false);
    // The key without accidentals is the one page 2 shows first.
    m_pictureShown[1] = true;
    m_degreesShown = false;
    m_key = 1;
    setKeyOpen(1, true);
    m_page = 1;
    m_savedColour = m_pageColour[0];
}

void PromemoriaState::pageButton(int index)
{
    if (index < 0 || index > 2 || index + 1 == m_page)
        return;
    m_pageColour[size_t(m_page - 1)] = m_savedColour;
    m_savedColour = m_pageColour[size_t(index)];
    m_pageColour[size_t(index)] = pageHighlight();
    m_page = index + 1;
}

void PromemoriaState::hideCurrentKey()
{
    m_pictureShown[size_t(m_key)] = false;
    setKeyOpen(m_key, false);
}

void PromemoriaState::keyButton(int k)
{
    if (k == kDegreeButton) {
        m_degreesShown = !m_degreesShown;
        setKeyOpen(kDegreeButton, m_degreesShown);
        hideCurrentKey();
        return;
    }
    if (k < 1 || k > kKeys)
        return;
    m_degreesShown = false;
    setKeyOpen(kDegreeButton, false);
    if (m_pictureShown[size_t(k)]) {
        m_pictureShown[size_t(k)] = false;
        setKeyOpen(k, false);
        return;
    }
    // The picture that was open closes first, so reopening the current key's picture
    // (after it was closed, or hidden by the degree panel) leaves it shown.
    hideCurrentKey();
    m_pictureShown[size_t(k)] = true;
    setKeyOpen(k, true);
    m_key = k;
}
