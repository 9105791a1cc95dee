-- The fund's drug list of a new-master database; the other master tables have the program's structure.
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
