-- Structure of the rulebook database shipped beside the program.
CREATE TABLE "szabaly" (
    "kod" TEXT(5),
    "leiras" LONGTEXT
);
