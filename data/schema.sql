-- The database structure: every table and field, with the engine's declared types.
-- Jet types map as: TEXT(n) -> TEXT(n), SHORT -> SMALLINT, LONG -> INTEGER, COUNTER -> INTEGER PRIMARY KEY
-- AUTOINCREMENT, BIT -> BIT NOT NULL DEFAULT 0 (0/1), DOUBLE -> DOUBLE, MEMO -> LONGTEXT, DATE -> DATETIME.
-- Dates are stored as text "yyyy.mm.dd."; times as "hh:mm".

CREATE TABLE "Betegtorzs" (
    "Azonosito" INTEGER PRIMARY KEY AUTOINCREMENT,
    "TAJ" TEXT(13),
    "TajTip" TEXT(1),
    "Nev" TEXT(80),
    "szuldatum" TEXT(11),
    "irszam" TEXT(4),
    "varos" TEXT(50),
    "utca" TEXT(50),
    "telefonszam" TEXT(50),
    "allampolg" TEXT(3),
    "job" TEXT(50),
    "email" TEXT(50),
    "nem" SMALLINT,
    "csaladiall" SMALLINT,
    "b_sziv" BIT NOT NULL DEFAULT 0,
    "b_gyomor" BIT NOT NULL DEFAULT 0,
    "b_gyogysz" BIT NOT NULL DEFAULT 0,
    "b_nemi" BIT NOT NULL DEFAULT 0,
    "b_tbc" BIT NOT NULL DEFAULT 0,
    "b_vese" BIT NOT NULL DEFAULT 0,
    "b_izulet" BIT NOT NULL DEFAULT 0,
    "b_asztma" BIT NOT NULL DEFAULT 0,
    "b_verzekeny" BIT NOT NULL DEFAULT 0,
    "b_vernyomas_m" BIT NOT NULL DEFAULT 0,
    "b_vernyomas_a" BIT NOT NULL DEFAULT 0,
    "b_rak" BIT NOT NULL DEFAULT 0,
    "b_diabetes" BIT NOT NULL DEFAULT 0,
    "b_aids" BIT NOT NULL DEFAULT 0,
    "b_legzes" BIT NOT NULL DEFAULT 0,
    "b_pszich" BIT NOT NULL DEFAULT 0,
    "b_verzofoginy" BIT NOT NULL DEFAULT 0,
    "b_hepatitis" SMALLINT,
    "felulvizsgalva" TEXT(50),
    "utolsokezeles" TEXT(50),
    "visszarendelve" TEXT(50),
    "napiciga" SMALLINT,
    "fogerzekeny" SMALLINT,
    "fog1" TEXT(50),
    "fog2" TEXT(50),
    "fog3" TEXT(50),
    "fog4" TEXT(50),
    "fog5" TEXT(50),
    "fog6" TEXT(50),
    "fog7" TEXT(50),
    "fog8" TEXT(50),
    "fog9" TEXT(50),
    "fog10" TEXT(50),
    "fog11" TEXT(50),
    "fog12" TEXT(50),
    "fog13" TEXT(50),
    "fog14" TEXT(50),
    "fog15" TEXT(50),
    "fog16" TEXT(50),
    "fog17" TEXT(50),
    "fog18" TEXT(50),
    "fog19" TEXT(50),
    "fog20" TEXT(50),
    "fog21" TEXT(50),
    "fog22" TEXT(50),
    "fog23" TEXT(50),
    "fog24" TEXT(50),
    "fog25" TEXT(50),
    "fog26" TEXT(50),
    "fog27" TEXT(50),
    "fog28" TEXT(50),
    "fog29" TEXT(50),
    "fog30" TEXT(50),
    "fog31" TEXT(50),
    "fog32" TEXT(50),
    "fogszin" SMALLINT,
    "megj" LONGTEXT,
    "ORFK_tip" SMALLINT,
    "ZELKOR_azon" TEXT(10),
    "user" TEXT(20),
    "terkat" SMALLINT,
    "terkat2" TEXT(2),
    "kgyigszam" TEXT(20),
    "kgyigdat" TEXT(11),
    "EU" TEXT(20),
    "ENY" TEXT(9),
    "torolve" BIT NOT NULL DEFAULT 0,
    "FirstName" TEXT(26),
    "LastName" TEXT(31),
    "bizt_azon" TEXT(20),
    "kbizt_azon" TEXT(26),
    "kbizt_nev" TEXT(30),
    "kbizt_cim" TEXT(40),
    "kartya_azon" TEXT(20),
    "kartya_dat" TEXT(11),
    "lkNev" TEXT(80),
    "aNev" TEXT(80)
);
CREATE TABLE "Eset" (
    "EsetID" INTEGER PRIMARY KEY AUTOINCREMENT,
    "BetegID" INTEGER,
    "FelvDatum" TEXT(11),
    "FelvIdo" TEXT(5),
    "Orvoskod" TEXT(5),
    "RendeloKod" TEXT(9),
    "KuldoKod" TEXT(9),
    "TAJ" TEXT(13),
    "TajTipus" TEXT(1),
    "Terites" TEXT(2),
    "Naplo" INTEGER,
    "TappenzKod" TEXT(1),
    "TappenzDatum" TEXT(11),
    "Jelentve" BIT NOT NULL DEFAULT 0,
    "JelentesDatum" DATETIME,
    "ZELKOR_azon" TEXT(10),
    "megj" LONGTEXT,
    "user" TEXT(20),
    "VIZITDIJ" TEXT(2),
    "VIZITDIJFM" TEXT(2),
    "TALVE_trankod" TEXT(30),
    "TALVE_jv" TEXT(1),
    "Borv_azon" TEXT(5),
    "Badat" TEXT(9),
    "Rterdij" TEXT(6),
    "ElszNyil" TEXT(2),
    "vdijosszeg" SMALLINT,
    "kotetszam" INTEGER,
    "korr" BIT NOT NULL DEFAULT 0,
    "korr_datum" TEXT(11),
    "korr_j_datum" TEXT(11),
    "torlo" BIT NOT NULL DEFAULT 0
);
CREATE TABLE "VegzettBeav" (
    "BeavID" INTEGER PRIMARY KEY AUTOINCREMENT,
    "EsetID" INTEGER,
    "BeavKod" TEXT(5),
    "BNO" TEXT(5),
    "Fogszam" TEXT(2),
    "Felszin" TEXT(6),
    "Mennyiseg" INTEGER,
    "ZELKOR_AZON" TEXT(10)
);
CREATE TABLE "Beteg_blob" (
    "bAzon" INTEGER,
    "kep" TEXT(100),
    "picnote" LONGTEXT,
    "id" INTEGER PRIMARY KEY AUTOINCREMENT
);
CREATE TABLE "Gyogyszer" (
    "ESETID" INTEGER,
    "GyogyszerID" INTEGER
);
CREATE TABLE "Szures" (
    "BetegID" INTEGER,
    "EsetID" INTEGER,
    "Regiszter" TEXT(50),
    "Stoonk_szures" BIT NOT NULL DEFAULT 0,
    "Para_szures" BIT NOT NULL DEFAULT 0,
    "Cario_szures" BIT NOT NULL DEFAULT 0,
    "Foghiany" BIT NOT NULL DEFAULT 0,
    "Fogazat_rendell" BIT NOT NULL DEFAULT 0,
    "Fejl_rendell" BIT NOT NULL DEFAULT 0,
    "Egyeb" LONGTEXT,
    "Datum" TEXT(11),
    "Kezeles" BIT NOT NULL DEFAULT 0,
    "szajseb" TEXT(50),
    "para" TEXT(50),
    "fogpotl" TEXT(50),
    "fogszab" TEXT(50),
    "orvkod" TEXT(5),
    "Azonosito" INTEGER PRIMARY KEY AUTOINCREMENT
);
CREATE TABLE "Eset_EU" (
    "EsetID" INTEGER,
    "BetegID" INTEGER,
    "Nyomt_azon" TEXT(50),
    "Felvdatum" TEXT(11),
    "Tavdatum" TEXT(11),
    "Nyomt_toldat" TEXT(11),
    "Nyomt_igdat" TEXT(11)
);
CREATE TABLE "TALVElog" (
    "sysdate" TEXT(11),
    "syshour" TEXT(8),
    "talve_user" TEXT(30),
    "TAJ" TEXT(9),
    "hibakod" TEXT(2),
    "jogviszony" TEXT(1),
    "trankod" TEXT(30),
    "megj" LONGTEXT,
    "tipus" TEXT(2),
    "orvkod" TEXT(5),
    "indok" TEXT(50),
    "jegy" TEXT(50)
);
CREATE TABLE "Intezet" (
    "kod" TEXT(4),
    "nev" TEXT(70),
    "cim" TEXT(70),
    "adoszam" TEXT(20),
    "torolve" BIT NOT NULL DEFAULT 0,
    "talve_u" TEXT(30),
    "talve_p" TEXT(30),
    "prxyhost" TEXT(25),
    "prxyuser" TEXT(50),
    "prxypass" TEXT(50),
    "mailsrv" TEXT(30),
    "mailusr" TEXT(30),
    "mailpw" TEXT(20),
    "mailenable" BIT NOT NULL DEFAULT 0
);
CREATE TABLE "Rendelo" (
    "kod" TEXT(9),
    "nev" TEXT(80),
    "torolve" BIT NOT NULL DEFAULT 0,
    "kotetszam" SMALLINT,
    "oraszam" DOUBLE,
    "ellszint" TEXT(1)
);
CREATE TABLE "Orvosok" (
    "kod" TEXT(5),
    "nev" TEXT(50),
    "jelszo" TEXT(10),
    "torolve" BIT NOT NULL DEFAULT 0,
    "fiktiv" BIT NOT NULL DEFAULT 0
);
CREATE TABLE "Kuldo" (
    "kod" TEXT(9) NOT NULL,
    "nev" TEXT(80) NOT NULL,
    "cim" TEXT(80),
    "torolve" BIT NOT NULL DEFAULT 0
);
CREATE TABLE "User" (
    "user" TEXT(20),
    "pass" TEXT(255),
    "torolve" BIT NOT NULL DEFAULT 0,
    "download_pw" BIT NOT NULL DEFAULT 0,
    "naplo" BIT NOT NULL DEFAULT 0
);
CREATE TABLE "FOGBEAV" (
    "KOD" TEXT(5),
    "PONT" DOUBLE,
    "VER" TEXT(4),
    "NEV" TEXT(160),
    "Jel" TEXT(2),
    "MAX1" SMALLINT,
    "MAX2" SMALLINT,
    "FOG" TEXT(1),
    "KIZARO1" TEXT(5),
    "KIZARO2" TEXT(5),
    "KIZARO3" TEXT(5),
    "KIZARO4" TEXT(5),
    "Kizaro5" TEXT(5),
    "Kizaro6" TEXT(5),
    "KELL1" TEXT(5),
    "KELL2" TEXT(5),
    "KELL3" TEXT(5),
    "KELL4" TEXT(5),
    "BNOKELL" BIT NOT NULL DEFAULT 0,
    "LEIRAS" LONGTEXT,
    "ik_nap" INTEGER,
    "ik_honap" SMALLINT,
    "ik_menny" SMALLINT,
    "ik_tanev" SMALLINT,
    "Evesstat" INTEGER,
    "Evesstat_7G" SMALLINT,
    "ERV" TEXT(11),
    "MinIdo" INTEGER,
    "BNO" TEXT(5),
    "jeloles" TEXT(10),
    "szint" TEXT(4),
    "t1" TEXT(2),
    "t2" TEXT(2),
    "t3" TEXT(2),
    "t4" TEXT(2),
    "t5" TEXT(2),
    "t6" TEXT(2),
    "t7" TEXT(2),
    "t8" TEXT(2),
    "t9" TEXT(2),
    "t10" TEXT(2),
    "t11" TEXT(2),
    "t12" TEXT(2),
    "t13" TEXT(2),
    "t14" TEXT(2),
    "t15" TEXT(2),
    "t16" TEXT(2),
    "t17" TEXT(2),
    "t18" TEXT(2),
    "t19" TEXT(2),
    "t20" TEXT(2),
    "t21" TEXT(2),
    "t22" TEXT(2),
    "t23" TEXT(2),
    "t24" TEXT(2),
    "t25" TEXT(2),
    "t26" TEXT(2),
    "t27" TEXT(2),
    "t28" TEXT(2),
    "t29" TEXT(2),
    "t30" TEXT(2),
    "t31" TEXT(2)
);
CREATE TABLE "Terites" (
    "TerKat" TEXT(2),
    "Leiras" TEXT(200)
);
CREATE TABLE "TajTipus" (
    "Tipus" TEXT(1),
    "Leiras" TEXT(150)
);
CREATE TABLE "Allampolgar" (
    "ORSZAG" TEXT(37),
    "kod" TEXT(3) NOT NULL,
    "id" INTEGER PRIMARY KEY AUTOINCREMENT
);
CREATE TABLE "BNOtorzs" (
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
CREATE TABLE "IRSZ2" (
    "Irszam" TEXT(4),
    "Telepules" TEXT(30)
);
CREATE TABLE "Utcak" (
    "Irszam" TEXT(4),
    "Utca" TEXT(70)
);
CREATE TABLE "NEKtipus" (
    "Azonosito" INTEGER PRIMARY KEY AUTOINCREMENT,
    "Kod" TEXT(6),
    "Nev" TEXT(100)
);
CREATE TABLE "Vizitdij" (
    "kod" TEXT(2),
    "nev" TEXT(100)
);
CREATE TABLE "VizitdijFM" (
    "kod" TEXT(2),
    "nev" TEXT(70)
);
CREATE TABLE "Evesstat" (
    "kod" INTEGER,
    "nev" TEXT(50)
);
CREATE TABLE "ORFK_tipus" (
    "kod" SMALLINT,
    "nev" TEXT(70),
    "jel" TEXT(4)
);
CREATE TABLE "Ftpont" (
    "Idoszak" TEXT(7),
    "Ft" DOUBLE
);
CREATE TABLE "TALVEhibakod" (
    "kod" TEXT(2),
    "nev" TEXT(200)
);
CREATE TABLE "BeutaloTXT" (
    "ID" INTEGER CONSTRAINT "BeutaloTXT_PK" PRIMARY KEY AUTOINCREMENT,
    "Kod" TEXT(50),
    "Nev" LONGTEXT
);
CREATE TABLE "Gyogyszer_torzs" (
    "GyogyszerID" INTEGER PRIMARY KEY AUTOINCREMENT,
    "Nev" LONGTEXT,
    "torolve" BIT NOT NULL DEFAULT 0
);
CREATE TABLE "Macros" (
    "azonosito" TEXT(50),
    "beavkod" TEXT(5),
    "mennyiseg" SMALLINT,
    "fogszam" TEXT(2),
    "felszin" TEXT(6),
    "BNO" TEXT(5),
    "Fkey" TEXT(3)
);
CREATE TABLE "Jelentes" (
    "EsetID" INTEGER,
    "IDOSZAK" TEXT(6),
    "SZEKOD" TEXT(9),
    "KUKOD" TEXT(9),
    "ORVKOD" TEXT(5),
    "NAPLO" TEXT(8),
    "KEDAT" TEXT(8),
    "KEIDO" TEXT(4),
    "ALLAMP" TEXT(3),
    "TAJ" TEXT(9),
    "AZ_TIP" TEXT(1),
    "SZUL" TEXT(8),
    "TERKAT" TEXT(2),
    "KFJ" TEXT(2),
    "KFFJ" TEXT(6),
    "TEVKOD" TEXT(5),
    "TEVDB" TEXT(2),
    "BNO" TEXT(5),
    "TPBEKOD" TEXT(1),
    "KEBVDAT" TEXT(8),
    "HIBAKOD" TEXT(3),
    "VIZITDIJ" TEXT(2),
    "VIZITDIJFM" TEXT(2),
    "BORV_AZON" TEXT(5),
    "BADAT" TEXT(9),
    "RTERDIJ" TEXT(6),
    "NEM" TEXT(1),
    "ELSZNYIL" TEXT(2),
    "trankod" TEXT(30)
);
CREATE TABLE "JelentesEU" (
    "EsetID" INTEGER,
    "Idoszak" TEXT(6),
    "nyomt_azon" TEXT(6),
    "mhely_azon" TEXT(9),
    "ellform_azon" TEXT(2),
    "ellat_azon" TEXT(9),
    "felvdat" TEXT(8),
    "tavdat" TEXT(8),
    "bizt_azon" TEXT(20),
    "nem" TEXT(1),
    "szuldat" TEXT(8),
    "veznev" TEXT(31),
    "utonev" TEXT(26),
    "kbizt_orsz" TEXT(3),
    "kbizt_azon" TEXT(26),
    "kartya_azon" TEXT(20),
    "kartya_dat" TEXT(8),
    "nyomt_toldat" TEXT(8),
    "nyomt_igdat" TEXT(8),
    "kbizt_nev" TEXT(30),
    "kbizt_cim" TEXT(40)
);
CREATE TABLE "EJEL" (
    "IDOSZAK" TEXT(6),
    "NY_AZON" TEXT(6),
    "MH_AZON" TEXT(9),
    "ELLF_AZON" TEXT(2),
    "ELLAT_AZON" TEXT(9),
    "FELVDAT" TEXT(8),
    "TAVDAT" TEXT(8),
    "BIZT_AZON" TEXT(20),
    "NEM" TEXT(1),
    "SZULDAT" TEXT(8),
    "VEZNEV" TEXT(31),
    "UTONEV" TEXT(26),
    "KBIZT_ORSZ" TEXT(3),
    "KBIZT_AZON" TEXT(26),
    "KARTYA_ID" TEXT(20),
    "KARTYA_DAT" TEXT(8),
    "NY_TOL" TEXT(8),
    "NY_IG" TEXT(8),
    "KBIZT_NEV" TEXT(30),
    "KBIZT_CIM" TEXT(40),
    "H1" TEXT(1),
    "H2" TEXT(1),
    "H3" TEXT(1),
    "H4" TEXT(1),
    "H5" TEXT(1),
    "H6" TEXT(1),
    "H7" TEXT(1),
    "H8" TEXT(1),
    "H9" TEXT(1),
    "H10" TEXT(1),
    "H11" TEXT(1),
    "H12" TEXT(1),
    "H13" TEXT(1),
    "H14" TEXT(1),
    "H15" TEXT(1),
    "H16" TEXT(1),
    "H17" TEXT(1),
    "H18" TEXT(1),
    "H19" TEXT(1),
    "H20" TEXT(1)
);

CREATE INDEX ix_Betegtorzs_TAJ ON Betegtorzs (TAJ);
CREATE INDEX ix_Betegtorzs_Nev ON Betegtorzs (Nev);
-- The patient list reads its names, deleted flags and users from this index alone.
CREATE INDEX ix_Betegtorzs_Lista ON Betegtorzs (Nev, torolve, "user");
CREATE INDEX ix_Eset_BetegID ON Eset (BetegID, FelvDatum);
CREATE INDEX ix_Eset_Rendelo_Datum ON Eset (RendeloKod, FelvDatum);
CREATE INDEX ix_Eset_FelvDatum ON Eset (FelvDatum);
CREATE INDEX ix_VegzettBeav_EsetID ON VegzettBeav (EsetID);
CREATE INDEX ix_Eset_Rendelo_Orvos ON Eset (RendeloKod, Orvoskod, FelvDatum, FelvIdo);
CREATE INDEX ix_VegzettBeav_EsetID_Kod ON VegzettBeav (EsetID, BeavKod, Mennyiseg);
CREATE INDEX ix_FOGBEAV_KOD ON FOGBEAV (KOD);
CREATE INDEX ix_BNOtorzs_Kod ON BNOtorzs (Kod);
CREATE INDEX ix_IRSZ2_Irszam ON IRSZ2 (Irszam);
CREATE INDEX ix_Utcak_Irszam ON Utcak (Irszam);
CREATE INDEX ix_Jelentes_EsetID ON Jelentes (EsetID);
-- The preliminary error list walks Jelentes by TAJ and day and looks up the logged insurance
-- checks per row.
CREATE INDEX ix_Jelentes_TAJ_KEDAT ON Jelentes (TAJ, KEDAT);
CREATE INDEX ix_TALVElog_TAJ ON TALVElog (TAJ, sysdate);
-- The monthly statistics read a month's cases from this index alone.
CREATE INDEX ix_Eset_Datum_Stat ON Eset (FelvDatum, Orvoskod, RendeloKod, Terites, korr);
-- The change log: one row per change, login and export, each carrying the hash of the one before.
CREATE TABLE "Valtozasnaplo" (
    "id" INTEGER PRIMARY KEY AUTOINCREMENT,
    "ido" TEXT(19),
    "felhasznalo" TEXT(50),
    "munkaallomas" TEXT(100),
    "muvelet" TEXT(12),
    "tabla" TEXT(40),
    "kulcs" LONGTEXT,
    "betegid" INTEGER,
    "esetid" INTEGER,
    "valtozas" LONGTEXT,
    "hash" TEXT(64)
);
CREATE INDEX ix_Valtozasnaplo_Beteg ON Valtozasnaplo (betegid, id);
CREATE INDEX ix_Valtozasnaplo_Eset ON Valtozasnaplo (esetid, id);
CREATE INDEX ix_Valtozasnaplo_Ido ON Valtozasnaplo (ido);
