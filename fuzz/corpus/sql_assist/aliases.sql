SELECT o.id, 'it''s' -- note
FROM orders o JOIN customers AS c ON c.id = o.custid /* open
