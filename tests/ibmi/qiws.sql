-- The sample library QIWS of the stand-in IBM i: columns declared as IBM i
-- declares them (a CCSID 65535 column as "CHAR CCSID65535(n)").
CREATE TABLE QCUSTCDT (
    CUSNUM NUMERIC(6,0) NOT NULL,
    LSTNAM CHAR(8) NOT NULL,
    INIT CHAR(3) NOT NULL,
    STREET CHAR(13) NOT NULL,
    CITY CHAR(6) NOT NULL,
    STATE CHAR(2) NOT NULL,
    ZIPCOD NUMERIC(5,0) NOT NULL,
    CDTLMT NUMERIC(4,0) NOT NULL,
    CHGCOD NUMERIC(1,0) NOT NULL,
    BALDUE DECIMAL(6,2) NOT NULL,
    CDTDUE DECIMAL(6,2) NOT NULL);
INSERT INTO QCUSTCDT VALUES
    (938472, 'Henning', 'G K', '4859 Elm Ave', 'Dallas', 'TX', 75217, 5000, 3, 37.00, 0.00),
    (839283, 'Jones', 'B D', '21B NW 135 St', 'Clay', 'NY', 13041, 400, 1, 100.00, 0.00),
    (392859, 'Vine', 'S S', 'PO Box 79', 'Broton', 'VT', 5046, 700, 1, 439.00, 0.00),
    (938485, 'Johnson', 'J A', '3 Alpine Way', 'Helen', 'GA', 30545, 9999, 2, 3987.50, 33.50),
    (397267, 'Tyron', 'W E', '13 Myrtle Dr', 'Hector', 'NY', 14841, 1000, 1, 0.00, 0.00),
    (389572, 'Stevens', 'K L', '208 Snow Pass', 'Denver', 'CO', 80226, 400, 1, 58.75, 1.50),
    (846283, 'Alison', 'J S', '787 Lake Dr', 'Isle', 'MN', 56342, 5000, 3, 10.00, 0.00),
    (475938, 'Doe', 'J W', '59 Archer Rd', 'Sutter', 'CA', 95685, 700, 2, 250.00, 100.00),
    (693829, 'Thomas', 'A N', '3 Dove Circle', 'Casper', 'WY', 82609, 9999, 2, 0.00, 0.00),
    (593029, 'Williams', 'E D', '485 SE 2 Ave', 'Dallas', 'TX', 75218, 200, 1, 25.00, 0.00),
    (192837, 'Lee', 'F L', '5963 Oak St', 'Hector', 'NY', 14841, 700, 2, 489.50, 0.50),
    (583990, 'Abraham', 'M T', '392 Mill St', 'Isle', 'MN', 56342, 9999, 3, 500.00, 0.00);

CREATE TABLE CLIENTI (
    CODICE NUMERIC(6,0) NOT NULL,
    NOME CHAR(20) NOT NULL,
    CITTA VARCHAR(30),
    FIDO DECIMAL(9,2));
INSERT INTO CLIENTI VALUES
    (1, 'Caffè Nicolò', 'Forlì', 1500.5),
    (2, 'Società Però', 'Città di Castello', 0),
    (3, 'Rossi & Figli', NULL, NULL);

-- One column of every type the driver maps, one row of values and one of NULLs.
CREATE TABLE TIPI (
    N NUMERIC(6,0) NOT NULL,
    C CHAR(8),
    V VARCHAR(20),
    B CHAR CCSID65535(6),
    VB VARCHAR CCSID65535(10),
    G GRAPHIC(4),
    VG VARGRAPHIC(10),
    D DECIMAL(6,2),
    S SMALLINT,
    I INTEGER,
    BI BIGINT,
    DB DOUBLE,
    DF DECFLOAT(34),
    DT DATE,
    TM TIME,
    TS TIMESTAMP,
    CL CLOB(1048576));
INSERT INTO TIPI VALUES
    (1, 'àbc', 'Perché sì', '*ADD', 'PGM01', 'ｱｲ', 'ｳｴｵ', -12.5, -7, 123456, 9007199254740993,
     0.25, '3.1415926535', '2024-02-29', '23:59:59', '2024-02-29 23:59:59.123456',
     'Un CLOB con più righe' || char(10) || 'e accenti: èéàòù'),
    (2, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL,
     NULL);

-- Not journaled: changes under commitment control fail.
CREATE TABLE CONTA (N INTEGER NOT NULL);
INSERT INTO CONTA VALUES (0);

-- A history file the optimizer expects to read for long (the systems file
-- gives its estimate).
CREATE TABLE STORICO (ANNO NUMERIC(4,0) NOT NULL, IMPORTO DECIMAL(11,2) NOT NULL);
INSERT INTO STORICO VALUES (2023, 1200.00), (2024, 3400.50);

-- A table whose statements run long (the systems file says how long).
CREATE TABLE LENTA (N INTEGER NOT NULL);
INSERT INTO LENTA VALUES (1);

-- Many rows, for stopping a run while it counts or loads.
CREATE TABLE GRANDE (N INTEGER NOT NULL, T VARCHAR(20) NOT NULL);
WITH RECURSIVE S(N) AS (SELECT 1 UNION ALL SELECT N + 1 FROM S WHERE N < 200000)
INSERT INTO GRANDE SELECT N, 'riga ' || N FROM S;
