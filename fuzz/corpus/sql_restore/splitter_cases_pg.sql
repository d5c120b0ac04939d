﻿SELECT 1;SELECT 2;;SELECT 3
INSERT 'a
bc';
/* x; */A;/*!40101 SET x=1 */;
SELECT $1;SELECT $a$ x; $b$ $a$;
delimiter $$
A; B$$
DELIMITER
SELECT a # b;
SELECT a #b;
SELECT "x""y;\";z" `a\`;
-- Wrenfold rows: t = 3
SELECT 4