/*
 * Holds the constants the patient page's files share. Two index-aligned tables describe the
 * sixteen disease check boxes, an enum gives the sub-page positions, and a constant holds the text
 * of the empty list entry.
 */
#pragma once
// What the files of the patient page (patientpage*.cpp) share: the disease boxes' fields and
// captions, the sub-pages' positions and the empty choice of the lists.

#include <QString>

namespace zk::patientparts {

// Entry i names the field of disease box i, whose object name is "chk_" plus this text.
// kDiseaseCaptions[i] is its label, so both tables must keep the same order and length.
inline const char* const kDiseaseFields[16] = {"b_sziv",      "b_gyomor",      "b_gyogysz",     "b_nemi",
                                               "b_tbc",       "b_vese",        "b_izulet",      "b_asztma",
                                               "b_verzekeny", "b_vernyomas_m", "b_vernyomas_a", "b_rak",
                                               "b_diabetes",  "b_aids",        "b_legzes",      "b_pszich"};
inline const char* const kDiseaseCaptions[16] = {"Szívbetegségek",
                                                 "Gyomorproblémák",
                                                 "Gyógyszerérzékenység",
                                                 "Nemi betegségek",
                                                 "TBC",
                                                 "Veseproblémák",
                                                 "Ízületi problémák",
                                                 "Asztma",
                                                 "Vérzékenység",
                                                 "Magas vérnyomás",
                                                 "Alacsony vérnyomás",
                                                 "Rákos megbetegedés",
                                                 "Diabetes",
                                                 "AIDS",
                                                 "Légzési problémák",
                                                 "Pszichológiai problémák"};

enum SubPage { spPersonal = 0, spDiseases = 1, spTeeth = 2, spRecalls = 3, spInternational = 4 };

// First entry of several lists; choosing it means nothing is chosen, which for sex makes the save
// check fail.
inline const QString kNothingChosen = QStringLiteral("Nincs kiválasztva");

} // namespace zk::patientparts
