-- Structure of a new-master database: the fund's drug list and the large master tables.
CREATE TABLE "QEB_GyTorzs" (
    "TTT" TEXT(9),
    "Nev" TEXT(100),
    "Kiszereles" TEXT(60),
    "Hatoanyag" TEXT(100),
    "ATC" TEXT(7),
    "Ar" DOUBLE,
    "Tamogatas" DOUBLE,
    "Ervkezd" TEXT(11)
);
CREATE TABLE "Utcak" (
    "Irszam" TEXT(4),
    "Utca" TEXT(70)
);
CREATE TABLE "Irsz2" (
    "Irszam" TEXT(4),
    "Telepules" TEXT(30)
);
CREATE TABLE "BNOTorzs" (
    "Kod" TEXT(5),
    "Nev" TEXT(100),
    "Nem" TEXT(1),
    "Also" DOUBLE,
    "Felso" DOUBLE,
    "ErvKezd" TEXT(8),
    "ErvVege" TEXT(8),
    "Jel" BIT NOT NULL DEFAULT 0,
    "torolve" BIT NOT NULL DEFAULT 0
);
CREATE TABLE "Allampolgar" (
    "ORSZAG" TEXT(37),
    "kod" TEXT(3) NOT NULL,
    "id" INTEGER PRIMARY KEY AUTOINCREMENT
);
