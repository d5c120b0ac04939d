SELECT E'a\';
--'; SELECT [a;--b] FROM t;
SELECT 'x''y;
-- z';