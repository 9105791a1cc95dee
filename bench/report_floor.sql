-- The floor of the report month for tools/bench.sh: what `zelkorctl report` does on the month of
-- bench_data, as plain SQL for the sqlcipher command-line shell (the key is given before it): the
-- work table emptied and filled by one collection statement (both parts, one sort: the statement the
-- floor was first measured with, kept so that figures stay comparable), the accompanying list's sums, the
-- performance file's fixed-width records written to the file named by .output, and the correction
-- cases stamped; one transaction for the work table, as the program does.
.bail on
.headers off
.mode list
BEGIN IMMEDIATE;
DELETE FROM Jelentes;
INSERT INTO Jelentes (EsetID, idoszak, szekod, orvkod, naplo, kedat, keido, kukod, borv_azon, badat, taj,
    az_tip, allamp, szul, nem, KFJ, KFFJ, bno, Tevkod, TevdB, Terkat, rterdij, elsznyil, tpbekod, kebvdat,
    trankod)
SELECT altb.esetid, altb.idoszak, altb.szekod, altb.orvkod, altb.naplos, altb.kedat, altb.keido, altb.kukod,
    altb.borv_azon, altb.badat, altb.taj, altb.az_tip, altb.allamp, altb.szul, altb.nem, altb.kfj, altb.kffj,
    altb.bno, altb.tevkod, altb.tevdb, altb.terkat, altb.rterdij, altb.elsznyil, altb.tpbekod, altb.kebvdat,
    altb.trankod
FROM (
  SELECT 0 AS part, VegzettBeav.BeavID AS beavid, Eset.EsetID AS esetid,
    substr(Eset.felvdatum,1,4)||substr(Eset.felvdatum,6,2) AS idoszak, Eset.Rendelokod AS szekod,
    Eset.Orvoskod AS orvkod, coalesce(CAST(Eset.kotetszam AS TEXT),'')||CAST(Eset.naplo AS TEXT) AS naplos,
    substr(Eset.felvdatum,1,4)||substr(Eset.felvdatum,6,2)||substr(Eset.felvdatum,9,2) AS kedat,
    substr(Eset.felvido,1,2)||substr(Eset.felvido,4,2) AS keido, Eset.Kuldokod AS kukod,
    Eset.Borv_azon AS borv_azon, Eset.Badat AS badat, substr(Betegtorzs.Taj,1,9) AS taj,
    Betegtorzs.Tajtip AS az_tip, Betegtorzs.Allampolg AS allamp,
    substr(Betegtorzs.szuldatum,1,4)||substr(Betegtorzs.szuldatum,6,2)||substr(Betegtorzs.szuldatum,9,2) AS szul,
    CAST(Betegtorzs.Nem AS TEXT) AS nem, VegzettBeav.Fogszam AS kfj, VegzettBeav.Felszin AS kffj,
    VegzettBeav.BNO AS bno, VegzettBeav.Beavkod AS tevkod, CAST(VegzettBeav.Mennyiseg AS TEXT) AS tevdb,
    Eset.Terites AS terkat, Eset.Rterdij AS rterdij, Eset.ElszNyil AS elsznyil,
    CAST(Eset.Tappenzkod AS TEXT) AS tpbekod,
    substr(Eset.Tappenzdatum,1,4)||substr(Eset.Tappenzdatum,6,2)||substr(Eset.Tappenzdatum,9,2) AS kebvdat,
    Eset.TALVE_trankod AS trankod
  FROM Eset, Betegtorzs, VegzettBeav
  WHERE Eset.felvdatum>='2026.11.01.' AND Eset.felvdatum<='2026.11.30.'
    AND Betegtorzs.torolve=0 AND Eset.BetegID=Betegtorzs.azonosito AND VegzettBeav.EsetID=Eset.EsetID
    AND Eset.Orvoskod IN ('10001','10002','10003','10004','10005')
    AND Eset.Rendelokod IN ('111111111','222222222','333333333')
  UNION ALL
  SELECT 1 AS part, VegzettBeav.BeavID AS beavid, Eset.EsetID AS esetid,
    substr(Eset.felvdatum,1,4)||substr(Eset.felvdatum,6,2) AS idoszak, Eset.Rendelokod AS szekod,
    Eset.Orvoskod AS orvkod, coalesce(CAST(Eset.kotetszam AS TEXT),'')||CAST(Eset.naplo AS TEXT) AS naplos,
    substr(Eset.felvdatum,1,4)||substr(Eset.felvdatum,6,2)||substr(Eset.felvdatum,9,2) AS kedat,
    substr(Eset.felvido,1,2)||substr(Eset.felvido,4,2) AS keido,
    CASE WHEN Eset.torlo=1 THEN '' ELSE Eset.Kuldokod END AS kukod,
    CASE WHEN Eset.torlo=1 THEN '' ELSE Eset.Borv_azon END AS borv_azon,
    CASE WHEN Eset.torlo=1 THEN '' ELSE Eset.Badat END AS badat,
    CASE WHEN Eset.torlo=1 THEN '' ELSE substr(Betegtorzs.Taj,1,9) END AS taj,
    CASE WHEN Eset.torlo=1 THEN '' ELSE Betegtorzs.Tajtip END AS az_tip,
    CASE WHEN Eset.torlo=1 THEN '' ELSE Betegtorzs.Allampolg END AS allamp,
    CASE WHEN Eset.torlo=1 THEN '' ELSE substr(Betegtorzs.szuldatum,1,4)||substr(Betegtorzs.szuldatum,6,2)||
      substr(Betegtorzs.szuldatum,9,2) END AS szul,
    CASE WHEN Eset.torlo=1 THEN '' ELSE CAST(Betegtorzs.Nem AS TEXT) END AS nem,
    CASE WHEN Eset.torlo=1 THEN '' ELSE VegzettBeav.Fogszam END AS kfj,
    CASE WHEN Eset.torlo=1 THEN '' ELSE VegzettBeav.Felszin END AS kffj,
    CASE WHEN Eset.torlo=1 THEN '' ELSE VegzettBeav.BNO END AS bno,
    CASE WHEN Eset.torlo=1 THEN '' ELSE VegzettBeav.Beavkod END AS tevkod,
    CASE WHEN Eset.torlo=1 THEN '-1' ELSE CAST(VegzettBeav.Mennyiseg AS TEXT) END AS tevdb,
    CASE WHEN Eset.torlo=1 THEN '' ELSE Eset.Terites END AS terkat,
    CASE WHEN Eset.torlo=1 THEN '' ELSE Eset.Rterdij END AS rterdij,
    CASE WHEN Eset.torlo=1 THEN '' ELSE Eset.ElszNyil END AS elsznyil,
    CASE WHEN Eset.torlo=1 THEN '' ELSE CAST(Eset.Tappenzkod AS TEXT) END AS tpbekod,
    CASE WHEN Eset.torlo=1 THEN '' ELSE substr(Eset.Tappenzdatum,1,4)||substr(Eset.Tappenzdatum,6,2)||
      substr(Eset.Tappenzdatum,9,2) END AS kebvdat,
    CASE WHEN Eset.torlo=1 THEN '' ELSE Eset.TALVE_trankod END AS trankod
  FROM Eset, Betegtorzs, VegzettBeav
  WHERE substr(Eset.felvdatum,1,7) IN ('2026.10') AND Eset.korr=1
    AND Betegtorzs.torolve=0 AND Eset.BetegID=Betegtorzs.azonosito AND VegzettBeav.EsetID=Eset.EsetID
    AND Eset.Orvoskod IN ('10001','10002','10003','10004','10005')
    AND Eset.Rendelokod IN ('111111111','222222222','333333333')
) AS altb
ORDER BY altb.part, altb.esetid, altb.beavid;
COMMIT;
SELECT count(*) FROM Jelentes;
SELECT altb2.szekod, altb2.Rendelonev, altb2.terkat, Sum(altb2.Esetsz) AS Esetszam,
  Sum(altb2.Szolgsz) AS Szolgszam, Sum(altb2.Pontsz) AS Pontszam FROM (
  SELECT altb.szekod,
    (SELECT r.nev FROM Rendelo r WHERE r.kod=altb.szekod ORDER BY r.torolve, r.rowid LIMIT 1) AS Rendelonev,
    altb.terkat, count(*) AS Esetsz, 0 AS Szolgsz, 0 AS Pontsz
  FROM (SELECT DISTINCT szekod, terkat, esetid FROM Jelentes) AS altb
  WHERE EXISTS (SELECT 1 FROM Rendelo WHERE Rendelo.kod=altb.szekod AND Rendelo.torolve=0)
  GROUP BY altb.szekod, altb.terkat
  UNION ALL
  SELECT Jelentes.szekod,
    (SELECT r.nev FROM Rendelo r WHERE r.kod=Jelentes.szekod ORDER BY r.torolve, r.rowid LIMIT 1) AS Rendelonev,
    Jelentes.terkat, 0 AS Esetsz, Sum(Jelentes.tevdb) AS Szolgsz,
    Sum(FOGBEAV.pont*CAST(Jelentes.tevdb AS INTEGER)) AS Pontsz
  FROM Jelentes INNER JOIN FOGBEAV ON Jelentes.tevkod=FOGBEAV.kod
  WHERE EXISTS (SELECT 1 FROM Rendelo WHERE Rendelo.kod=Jelentes.szekod)
  GROUP BY Jelentes.szekod, Jelentes.terkat) AS altb2
GROUP BY altb2.szekod, altb2.Rendelonev, altb2.terkat
ORDER BY altb2.szekod, altb2.Rendelonev, altb2.terkat;
.output REPORT_FILE
SELECT substr(coalesce(j.idoszak,'')||'      ',1,6)||substr(coalesce(j.szekod,'')||'         ',1,9)||
  substr(coalesce(j.orvkod,'')||'     ',1,5)||substr(coalesce(j.naplo,'')||'        ',1,8)||
  substr(coalesce(j.kedat,'')||'        ',1,8)||substr(coalesce(j.keido,'')||'    ',1,4)||
  substr(coalesce(j.kukod,'')||'         ',1,9)||substr(coalesce(j.borv_azon,'')||'     ',1,5)||
  substr(CASE WHEN trim(coalesce(j.badat,'')) IN ('','0') THEN '' ELSE j.badat END||'         ',1,9)||
  substr(coalesce(j.taj,'')||'         ',1,9)||
  CASE WHEN j.tevdb='-1' THEN '                                                  ' ELSE
  substr(coalesce(j.az_tip,'')||' ',1,1)||substr(coalesce(j.allamp,'')||'   ',1,3)||
  substr(coalesce(j.szul,'')||'        ',1,8)||substr(coalesce(j.nem,'')||' ',1,1)||
  substr(coalesce(j.kfj,'')||'  ',1,2)||substr(coalesce(j.kffj,'')||'      ',1,6)||
  substr(coalesce(j.bno,'')||'     ',1,5)||substr(coalesce(j.tevkod,'')||'     ',1,5)||
  substr(coalesce(j.terkat,'')||'  ',1,2)||
  substr(CASE WHEN trim(coalesce(j.rterdij,'')) GLOB '*[1-9]*' THEN trim(j.rterdij) ELSE '' END||'      ',1,6)||
  substr(CASE WHEN trim(coalesce(j.elsznyil,''))='60' THEN '60' ELSE '' END||'  ',1,2)||
  substr(coalesce(j.tpbekod,'')||' ',1,1)||substr(coalesce(j.kebvdat,'')||'        ',1,8) END||char(13)
FROM Jelentes j
JOIN (SELECT 1 AS n UNION ALL SELECT 2 UNION ALL SELECT 3 UNION ALL SELECT 4) AS copies
  ON copies.n <= CASE WHEN j.tevdb='-1' THEN 1 ELSE CAST(j.tevdb AS INTEGER) END
ORDER BY j.rowid, copies.n;
.output stdout
BEGIN IMMEDIATE;
UPDATE Eset SET korr_j_datum='2026.12.13.' WHERE Eset.korr=1 AND Eset.EsetID IN (SELECT Jelentes.EsetID FROM Jelentes);
COMMIT;
