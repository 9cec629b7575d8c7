/*
 * Holds the chart dialog's state beside the widgets that show it. Outside code reads the state
 * through state() and gets a const reference, so changes are made inside the dialog.
 */
#pragma once

#include "promemoriastate.h"

#include <QDialog>

#include <array>

class HelpService;
class KeyPicture;
class QGroupBox;
class QPushButton;

// "Promemoria": the reference chart of note names and values, keys and intervals.
class FrmOptions final : public QDialog {
    Q_OBJECT
public:
    explicit FrmOptions(HelpService& help, QWidget* parent = nullptr);

    const PromemoriaState& state() const { return m_state; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    QGroupBox* page(int number, const QString& title);
    void buildNamesPage(QGroupBox* box);
    void buildKeysPage(QGroupBox* box);
    void buildIntervalsPage(QGroupBox* box);
    void refresh();

    PromemoriaState m_state;
    std::array<QPushButton*, 3> m_cmdSel{};
    std::array<QGroupBox*, 3> m_frame1{};
    // Both this array and the next count from 1, so they are one longer than their last index and
    // loops must skip slot 0.
    std::array<QPushButton*, PromemoriaState::kDegreeButton + 1> m_ton{};  // 1..16
    std::array<KeyPicture*, PromemoriaState::kKeys + 1> m_img{};           // 1..15
    QGroupBox* m_gradi = nullptr;
    QPushButton* m_cmdOK = nullptr;
};
